/*
 * Tests the data-model tree built from the fixture devices, channels and derived nodes. It covers
 * names, paths and lookups, the begin/end signals that announce insertion and removal, and the
 * order of teardown. It also covers the node registry, which maps numeric handles to live nodes.
 * Each parent is passed to its child's constructor. Hidden children are linked to a parent but are
 * not counted, indexed, announced or saved. Handles are checked to be unique and nonzero, to
 * differ from the node address, and to stop resolving once the node is gone, even when a new node
 * reuses the same storage or nodes are built on several threads.
 */
#include "fixtures.h"

#include "core/node_registry.h"

#include <QtTest/QSignalSpy>

#include <set>
#include <thread>

#include <gtest/gtest.h>

using namespace varn;
using namespace varn::test;

TEST(tree, node_without_parent_is_its_own_root)
{
    // A channel with no parent has its bare name as both full name and path, and index -1. It has
    // no root, while a device is its own root, which is also exposed through the Qt "root"
    // property.
    analog_data channel(10.0);
    channel.set_name(QStringLiteral("x"));
    EXPECT_EQ(channel.full_name(), QStringLiteral("x"));
    EXPECT_EQ(channel.path(), QStringLiteral("x"));
    EXPECT_EQ(channel.index_of(), -1);
    EXPECT_EQ(channel.root(), nullptr);

    device dev(nullptr);
    EXPECT_EQ(dev.root(), &dev);
    EXPECT_EQ(dev.property("root").value<QObject*>(), &dev);
}

TEST(tree, lookups_outside_the_children_give_null)
{
    device dev(nullptr);
    auto a = new analog_data(static_cast<data_model_node*>(&dev), false);
    a->set_name(QStringLiteral("a"));
    // Indices outside 0..count()-1 give null, and name lookup is case-sensitive.
    EXPECT_EQ(dev.child(-1), nullptr);
    EXPECT_EQ(dev.child(dev.count()), nullptr);
    EXPECT_EQ(dev.child(QStringLiteral("b")), nullptr);
    EXPECT_EQ(dev.child(QStringLiteral("a")), a);
    EXPECT_EQ(dev.child(QStringLiteral("A")), nullptr);
    // The second argument is a node to leave out, so a node's own name is not a clash with itself.
    EXPECT_TRUE(dev.is_child_name_exist(QStringLiteral("a"), nullptr));
    EXPECT_FALSE(dev.is_child_name_exist(QStringLiteral("a"), a));
}

TEST(tree, names_and_paths_follow_the_visible_positions)
{
    device dev(nullptr);
    dev.set_name(QStringLiteral("dev"));
    auto in0 = new analog_data(static_cast<data_model_node*>(&dev), false);
    auto in1 = new analog_data(static_cast<data_model_node*>(&dev), false);
    in0->set_name(QStringLiteral("in0"));
    in1->set_name(QStringLiteral("in1"));
    auto filt = new doubler(in1);
    filt->set_name(QStringLiteral("filt"));
    auto hidden = new doubler(in1, true);
    hidden->set_name(QStringLiteral("hid"));

    // full_name joins names with '/'. path keeps the device name and then uses visible indices:
    // in1 is child 1 of dev and filt is child 0 of in1, giving "dev/1/0". A hidden child's index
    // is -1.
    EXPECT_EQ(filt->full_name(), QStringLiteral("dev/in1/filt"));
    EXPECT_EQ(filt->path(), QStringLiteral("dev/1/0"));
    EXPECT_EQ(hidden->path(), QStringLiteral("dev/1/-1"));
    EXPECT_EQ(hidden->index_of(), -1);
    // analog_data::count() hides the tree count and returns the block size, so the child count
    // needs the base-class call.
    EXPECT_EQ(in1->count(), 0u) << "a channel's count() is its block size";
    EXPECT_EQ(static_cast<data_model_node*>(in1)->count(), 1);
    EXPECT_EQ(in1->child(0), filt);
    EXPECT_EQ(in1->child(1), nullptr);
}

TEST(tree, insertion_under_a_device_is_announced_and_hidden_children_are_not)
{
    device dev(nullptr);
    new analog_data(static_cast<data_model_node*>(&dev), false);
    // The spies are attached after the first channel, so only later insertions are recorded.
    QSignalSpy begin(&dev, &data_model_node::begin_insert_children);
    QSignalSpy end(&dev, &data_model_node::end_insert_children);

    auto second = new analog_data(static_cast<data_model_node*>(&dev), false);
    // The signal carries the parent and the first and last positions. The second channel lands at
    // position 1, so first and last are both 1.
    ASSERT_EQ(begin.count(), 1);
    EXPECT_EQ(begin.at(0).at(0).value<data_model_node*>(), &dev);
    EXPECT_EQ(begin.at(0).at(1).toInt(), 1);
    EXPECT_EQ(begin.at(0).at(2).toInt(), 1);
    EXPECT_EQ(end.count(), 1);

    // A grandchild's announcement travels up to the device.
    new doubler(second);
    ASSERT_EQ(begin.count(), 2);
    EXPECT_EQ(begin.at(1).at(0).value<data_model_node*>(), second);

    // Adding a hidden child emits no signal and leaves the count at 1. to_xml then writes only the
    // one visible doubler.
    new doubler(second, true);
    EXPECT_EQ(begin.count(), 2);
    EXPECT_EQ(static_cast<data_model_node*>(second)->count(), 1);
    EXPECT_EQ(to_xml(dev).count(QStringLiteral("varn::test::doubler")), 1) << "hidden children are never saved";
}

TEST(tree, set_name_and_set_parameter)
{
    plain_node node;
    QSignalSpy named(&node, &data_model_node::name_changed);
    QSignalSpy node_named(&node, &data_model_node::node_name_changed);
    QSignalSpy changed(&node, &data_model_node::parameter_changed);

    // An empty name is ignored and emits nothing. A real name emits both name_changed and
    // node_name_changed.
    node.set_name(QString());
    EXPECT_EQ(named.count(), 0);
    node.set_name(QStringLiteral("n"));
    EXPECT_EQ(named.count(), 1);
    EXPECT_EQ(node_named.count(), 1);

    // "name" is a known parameter: setting it returns true and emits parameter_changed with the
    // key. An unknown key such as "color" returns false.
    EXPECT_TRUE(node.set_parameter(QStringLiteral("name"), QStringLiteral("m")));
    EXPECT_EQ(node.name(), QStringLiteral("m"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("name"));
    EXPECT_FALSE(node.set_parameter(QStringLiteral("color"), 5));

    // A plain node's settings hold only the "00_name" text row, whose value is the current name.
    const auto s = node.settings();
    EXPECT_EQ(s.keys(), QStringList{QStringLiteral("00_name")});
    EXPECT_EQ(s.value(QStringLiteral("00_name")).toObject().value(QStringLiteral("type")).toString(),
              QStringLiteral("text"));
    EXPECT_EQ(s.value(QStringLiteral("00_name")).toObject().value(QStringLiteral("value")).toString(),
              QStringLiteral("m"));
}

TEST(tree, remove_children_unlinks_without_deleting)
{
    device dev(nullptr);
    QSignalSpy removed(&dev, &data_model_node::begin_remove_children);
    // On an empty device no removal is announced. With two children a single range 0..1 is
    // announced, the count drops to 0, and the QPointers show both objects still alive.
    dev.remove_children();
    EXPECT_EQ(removed.count(), 0);

    QPointer<analog_data> a = new analog_data(static_cast<data_model_node*>(&dev), false);
    QPointer<analog_data> b = new analog_data(static_cast<data_model_node*>(&dev), false);
    dev.remove_children();
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(1).toInt(), 0);
    EXPECT_EQ(removed.at(0).at(2).toInt(), 1);
    EXPECT_EQ(dev.count(), 0);
    EXPECT_TRUE(a && b);
}

TEST(tree, deletion_goes_depth_first_with_one_announcement_per_node)
{
    // Two channels are built, each with one doubler, and every node logs its own deleting signal.
    auto dev = new device(nullptr);
    QStringList order;
    QList<data_model_node*> nodes{dev};
    for (int i = 0; i < 2; ++i) {
        auto in = new analog_data(static_cast<data_model_node*>(dev), false);
        in->set_name(QStringLiteral("in%1").arg(i));
        auto d = new doubler(in);
        d->set_name(QStringLiteral("d%1").arg(i));
        nodes << in << d;
    }
    QList<std::shared_ptr<QSignalSpy>> spies;
    for (auto n : nodes) {
        spies << std::make_shared<QSignalSpy>(n, &data_model_node::deleting);
        QObject::connect(n, &data_model_node::deleting, [&order, n] { order << n->name(); });
    }
    int removals = 0;
    QObject::connect(dev, &data_model_node::begin_remove_children, [&] { ++removals; });
    QSignalSpy stopped(dev, &device::stop);

    delete dev;
    // Teardown is depth first: each channel's doubler goes before the channel, the channels go in
    // order, and the unnamed device goes last. The four removals from inner parents all reach the
    // device's signal. The device emits stop once.
    EXPECT_EQ(order, (QStringList{QStringLiteral("d0"), QStringLiteral("in0"), QStringLiteral("d1"),
                                  QStringLiteral("in1"), QString()}));
    EXPECT_EQ(removals, 4);
    for (const auto& s : spies)
        EXPECT_EQ(s->count(), 1);
    EXPECT_EQ(stopped.count(), 1);
}

TEST(tree, unlinked_children_die_safely_with_their_former_parent)
{
    // Unlinked nodes stay QObject children; deleting the former parent must
    // not let them walk into it while it is half destroyed (ASan checks).
    auto dev = new device(nullptr);
    auto in = new analog_data(static_cast<data_model_node*>(dev), false);
    QPointer<doubler> a = new doubler(in);
    QPointer<doubler> b = new doubler(a.data());
    // remove succeeds once; afterwards a is no longer a child, so a second call returns false.
    EXPECT_TRUE(in->remove(a));
    EXPECT_FALSE(in->remove(a));
    QSignalSpy gone(b.data(), &data_model_node::deleting);
    // Deleting dev also destroys the unlinked a and its child b, and b announces deleting exactly
    // once.
    delete dev;
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(gone.count(), 1);

    // Same with remove_children on a channel without a device.
    auto top = new analog_data(1000.0);
    QPointer<doubler> c = new doubler(top);
    top->remove_children();
    delete top;
    EXPECT_TRUE(c.isNull());
}

TEST(tree, emit_deleting_announces_once)
{
    plain_node* node = new plain_node;
    QSignalSpy spy(node, &data_model_node::deleting);
    // The second call and the destructor add no further announcement.
    node->emit_deleting();
    node->emit_deleting();
    delete node;
    EXPECT_EQ(spy.count(), 1);
}

TEST(tree, registry_resolves_only_live_nodes)
{
    auto dev = new device(nullptr);
    auto in = new analog_data(static_cast<data_model_node*>(dev), false);
    // The handle is also exposed as the Qt "ptr" property. Handles of different nodes differ.
    const quint64 in_ptr = in->ptr();
    const quint64 dev_handle = dev->handle();
    EXPECT_EQ(in->property("ptr").toULongLong(), in_ptr);
    EXPECT_NE(in_ptr, dev_handle);

    EXPECT_EQ(node_registry::find(in_ptr), in);
    // find_as also checks the type, so a channel's handle does not resolve as a device.
    EXPECT_EQ(node_registry::find_as<analog_data>(in_ptr), in);
    EXPECT_EQ(node_registry::find_as<device>(in_ptr), nullptr);
    EXPECT_EQ(node_registry::find_as<device>(dev_handle), dev);

    // A node's address is not its handle, nor is any made-up number.
    EXPECT_EQ(node_registry::find(quint64(quintptr(in))), nullptr);
    EXPECT_EQ(node_registry::find(0), nullptr);
    EXPECT_EQ(node_registry::find(~quint64(0)), nullptr);

    // By the time deleting is emitted the node is already out of the registry.
    QObject::connect(in, &data_model_node::deleting,
                     [in_ptr] { EXPECT_EQ(node_registry::find(in_ptr), nullptr); });
    delete dev;
    EXPECT_EQ(node_registry::find(in_ptr), nullptr);
    EXPECT_EQ(node_registry::find(dev_handle), nullptr);
}

TEST(tree, a_stale_handle_does_not_reach_a_node_built_at_the_same_address)
{
    // Each node is built in the same storage, so every one reuses the
    // address of the one before it, as the allocator does with a freed node.
    alignas(analog_data) std::byte storage[sizeof(analog_data)];
    std::vector<quint64> handles;
    for (int i = 0; i < 3; ++i) {
        // Placement new builds each node in the same bytes. The explicit destructor call below
        // ends its life without freeing the storage.
        auto node = new (storage) analog_data(1000.0);
        ASSERT_EQ(static_cast<void*>(node), static_cast<void*>(storage));
        EXPECT_EQ(node_registry::find(node->ptr()), node);
        for (auto stale : handles) {
            // Each new node gets a fresh handle, and every earlier handle resolves to nothing even
            // though the address is the same.
            EXPECT_NE(stale, node->ptr());
            EXPECT_EQ(node_registry::find(stale), nullptr);
        }
        handles.push_back(node->ptr());
        node->~analog_data();
    }
    EXPECT_EQ(node_registry::find(handles.back()), nullptr);
}

TEST(tree, handles_stay_unique_when_nodes_are_built_on_many_threads)
{
    // Each thread builds and destroys 2000 nodes in turn, so addresses repeat. A set of all 8000
    // handles having 8000 members shows that no handle was issued twice, and 0 is never issued.
    constexpr int threads = 4, per_thread = 2000;
    std::vector<std::vector<quint64>> seen(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&seen, t] {
            for (int i = 0; i < per_thread; ++i) {
                plain_node n;
                seen[size_t(t)].push_back(n.handle());
            }
        });
    for (auto& w : workers)
        w.join();
    std::set<quint64> all;
    for (const auto& s : seen)
        all.insert(s.begin(), s.end());
    EXPECT_EQ(all.size(), size_t(threads * per_thread));
    EXPECT_EQ(all.count(0), 0u);
}
