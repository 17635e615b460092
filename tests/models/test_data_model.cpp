/*
 * Checks data_model, the tree model that lists whole devices as top-level rows, against Qt's model
 * tester and against its own lookups, flags, edits, drops and saved workspaces. Trees are built
 * with the fixture helpers and listed through add_device, and later changes to nodes reach the
 * model only while their device is listed. Drags carry node handles as qint64 values under the
 * application/x-datamodelnode type, and each test that drops or loads connects create_node to its
 * own factory.
 */
#include "model_fixtures.h"

#include "core/data_model.h"
#include "core/node_registry.h"
#include "core/selection_data_model.h"
#include "support/log_capture.h"

#include <QtCore/QDataStream>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtGui/QPixmap>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace varn;
using namespace varn::test;

namespace {

using tester = QAbstractItemModelTester;
// Warning mode makes each tester log what it finds instead of failing, so a warning_catcher
// gathers the findings and the test expects none.
constexpr auto report = QAbstractItemModelTester::FailureReportingMode::Warning;

// Bytes of a resource icon, given to set_icon so that a node's decoration changes.
QByteArray icon_bytes()
{
    QFile f(QStringLiteral(":/icon/device_fail"));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Every kind of change a tree goes through: children added and deleted,
// names and icons changed.
void change_tree(device& d)
{
    auto in = add_input(&d, QStringLiteral("new"));
    add_derived(in, QStringLiteral("derived"));
    in->set_name(QStringLiteral("renamed"));
    in->set_icon(icon_bytes());
    d.set_name(d.name() + QStringLiteral("+"));
    // Toggling between ok and idle makes the status differ from before, whatever it started at.
    d.set_status(d.status_() == device::status_ok ? device::status_idle : device::status_ok);
    // The derived child is deleted before its parent, so the model sees a nested deletion and then
    // a direct one.
    delete in->child(0);
    delete in;
}

std::unique_ptr<QMimeData> payload(const QByteArray& bytes)
{
    auto m = std::make_unique<QMimeData>();
    m->setData(QStringLiteral("application/x-datamodelnode"), bytes);
    return m;
}

// Each handle is one qint64 written through QDataStream, eight bytes, so left(5) in the refusal
// test gives a handle cut short.
QByteArray handles(std::initializer_list<quint64> list)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    for (auto a : list)
        out << qint64(a);
    return bytes;
}

} // namespace

// Three testers watch the source model, the selection proxy and the selection's list model while
// trees are changed, unlinked, removed and deleted; each inconsistency they see becomes a warning.
TEST(data_model, tester_stays_silent_while_trees_change)
{
    warning_catcher warnings;
    data_model model;
    selection_data_model selection(nullptr, 0);
    selection.setSourceModel(&model);
    tester t1(&model, report);
    tester t2(&selection, report);
    tester t3(selection.selection(), report);

    auto dev1 = make_device(QStringLiteral("dev1"));
    auto dev2 = make_device(QStringLiteral("dev2"));
    auto in0 = add_input(dev1.get(), QStringLiteral("in0"));
    model.add_device(dev1.get());
    model.add_device(dev1.get());
    EXPECT_EQ(model.rowCount(), 1);
    add_input(dev2.get(), QStringLiteral("x"));
    model.add_device(dev2.get());

    // Listed trees: every change is announced.
    change_tree(*dev1);
    auto in1 = add_input(dev1.get(), QStringLiteral("in1"));
    auto filt = add_derived(in1, QStringLiteral("filt"));
    add_derived(filt, QStringLiteral("filt2"));
    selection.select(filt);
    selection.select(in0);
    EXPECT_EQ(model.rowCount(model.index(dev1.get())), 2);
    EXPECT_EQ(model.rowCount(model.index(filt)), 1);
    // The device row is decorated with a pixmap, while in0, never given an icon, yields a null
    // one.
    EXPECT_FALSE(model.data(model.index(dev1.get()), Qt::DecorationRole).value<QPixmap>().isNull());
    EXPECT_TRUE(model.data(model.index(in0), Qt::DecorationRole).value<QPixmap>().isNull());

    // An unlinked subtree still forwards its announcements to the device,
    // but its rows are not in the model.
    model.remove(filt);
    // filt was in1's only child, so in1 now shows no rows although filt still exists.
    EXPECT_EQ(model.rowCount(model.index(in1)), 0);
    EXPECT_FALSE(model.index(filt).isValid());
    add_derived(filt, QStringLiteral("under unlinked"));
    filt->set_name(QStringLiteral("unlinked"));
    filt->set_icon(icon_bytes());
    delete filt;
    // in0 was selected, so its deletion also passes through the selection proxy and its list model
    // under the testers.
    delete in0;
    EXPECT_EQ(model.rowCount(model.index(dev1.get())), 1);

    // Devices that left the model announce nothing to it.
    QSignalSpy inserting(&model, &QAbstractItemModel::rowsAboutToBeInserted);
    // The spies start here, so their counts cover only what follows: one removal for dev2's row
    // and nothing from trees that are no longer listed.
    QSignalSpy removing(&model, &QAbstractItemModel::rowsAboutToBeRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.remove(dev2.get());
    EXPECT_EQ(model.rowCount(), 1);
    change_tree(*dev2);
    // clear() empties the model without a rowsAboutToBeRemoved signal, as the count of one below
    // requires.
    model.clear();
    change_tree(*dev1);
    change_tree(*dev2);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(inserting.count(), 0);
    EXPECT_EQ(removing.count(), 1) << "only the removal of dev2's own row";
    EXPECT_EQ(changed.count(), 0);

    // Listed again, they are followed again; a deleted device leaves.
    model.add_device(dev2.get());
    // dev2 was listed just before, so dev1 is row 1 until dev2 is destroyed.
    model.add_device(dev1.get());
    change_tree(*dev1);
    EXPECT_GT(changed.count(), 0);
    // Destroying a listed device removes its row without any call to remove().
    dev2.reset();
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.node(model.index(0, 0)), dev1.get());
    dev1.reset();
    EXPECT_EQ(model.rowCount(), 0);

    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.lines().join(QLatin1Char('\n')).toStdString();
}

// Devices are only selectable and enabled; channels also take drops; only derived channels can be
// dragged; a node under a disabled ancestor loses ItemIsEnabled though it was not disabled itself.
TEST(data_model, flags_follow_the_node_kind_and_enabled_ancestors)
{
    data_model model;
    auto dev = make_device(QStringLiteral("dev"));
    auto in0 = add_input(dev.get(), QStringLiteral("in0"));
    auto in1 = add_input(dev.get(), QStringLiteral("in1"));
    auto derived = add_derived(in0, QStringLiteral("d"));
    auto below_disabled = add_derived(add_derived(in1, QStringLiteral("off")), QStringLiteral("below"));
    // Disables "off", the middle node, so "below" shows an inherited state rather than its own.
    static_cast<data_model_node*>(in1)->child(0)->set_enabled(false);
    model.add_device(dev.get());

    const auto base = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const struct
    {
        data_model_node* node;
        Qt::ItemFlags flags;
    } cases[] = {
        {dev.get(), base},
        {in0, base | Qt::ItemIsDropEnabled},
        {derived, base | Qt::ItemIsDropEnabled | Qt::ItemIsDragEnabled},
        {below_disabled, Qt::ItemIsSelectable | Qt::ItemIsDropEnabled | Qt::ItemIsDragEnabled},
    };
    for (const auto& c : cases)
        EXPECT_EQ(model.flags(model.index(c.node)), c.flags) << c.node->full_name().toStdString();
}

// node() follows child indexes from a device name and node_by_full_path follows names; each
// resolves only its own form, and returns null for trailing slashes, indexes out of range,
// negative ones or devices that are not listed.
TEST(data_model, paths_and_full_names_resolve_only_what_they_name)
{
    data_model model;
    auto dev = make_device(QStringLiteral("dev"));
    auto unlisted = make_device(QStringLiteral("unlisted"));
    add_input(dev.get(), QStringLiteral("in0"));
    auto in1 = add_input(dev.get(), QStringLiteral("in1"));
    auto filt = add_derived(in1, QStringLiteral("filt"));
    // This extra child, built with true, is the one the "dev/1/-1" case calls hidden; filt stays
    // at dev/1/0.
    new doubler(in1, true);
    // Same name as dev's first input, but under a device that is never listed.
    auto elsewhere = add_input(unlisted.get(), QStringLiteral("in0"));
    model.add_device(dev.get());

    const struct
    {
        const char* text;
        data_model_node* by_path;
        data_model_node* by_name;
    } cases[] = {
        {"dev", dev.get(), dev.get()},
        {"dev/1", in1, nullptr},
        {"dev/1/0", filt, nullptr},
        {"dev/in1/filt", nullptr, filt},
        {"dev/x", nullptr, nullptr},  // not a number: not child 0
        {"dev/1/", nullptr, nullptr}, // empty part
        {"dev/in1/", nullptr, nullptr},
        {"dev/1/-1", nullptr, nullptr}, // hidden children have no path back
        {"dev/2", nullptr, nullptr},
        {"dev/1/0/0", nullptr, nullptr},
        {"unlisted/0", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const auto text = QString::fromLatin1(c.text);
        EXPECT_EQ(model.node(text), c.by_path) << c.text;
        EXPECT_EQ(model.node_by_full_path(text), c.by_name) << c.text;
    }
    EXPECT_EQ(model.node(filt->path()), filt);

    // A node outside the listed trees has no index, never a top-level row.
    EXPECT_FALSE(model.index(elsewhere).isValid());
    EXPECT_EQ(model.index(filt).row(), 0);
    EXPECT_EQ(model.parent(filt), model.index(in1));
    // index_of gives the row under the parent: in1 is row 1, and an unlisted device gets -1.
    EXPECT_EQ(model.index_of(in1), 1);
    EXPECT_EQ(model.index_of(unlisted.get()), -1);
}

// An empty name and any role other than EditRole are refused and leave the name as it was; a
// rename emits one dataChanged that starts at the renamed row.
TEST(data_model, edits_rename_and_an_empty_name_is_refused)
{
    data_model model;
    auto dev = make_device(QStringLiteral("dev"));
    auto in = add_input(dev.get(), QStringLiteral("in"));
    model.add_device(dev.get());
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    EXPECT_FALSE(model.setData(model.index(in), QString(), Qt::EditRole));
    EXPECT_FALSE(model.setData(model.index(in), QStringLiteral("x"), Qt::DisplayRole));
    EXPECT_EQ(in->name(), QStringLiteral("in"));
    EXPECT_TRUE(model.setData(model.index(in), QStringLiteral("renamed"), Qt::EditRole));
    EXPECT_EQ(model.data(model.index(in)).toString(), QStringLiteral("renamed"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex(), model.index(in));
}

// Even a move drop leaves the source under in0 and appends a copy after "existing", with its scale
// and both children, while create_test_node answers the model's create_node requests.
TEST(data_model, dropping_a_derived_channel_copies_its_subtree_as_last_child_of_the_target)
{
    warning_catcher warnings;
    data_model model;
    tester check(&model, report);
    QObject::connect(&model, &data_model::create_node, &create_test_node);
    auto dev = make_device(QStringLiteral("dev"));
    auto in0 = add_input(dev.get(), QStringLiteral("in0"));
    auto in1 = add_input(dev.get(), QStringLiteral("in1"));
    add_derived(in1, QStringLiteral("existing"));
    auto source = add_derived(in0, QStringLiteral("filt"));
    source->set_scale(2.5);
    add_derived(source, QStringLiteral("a"));
    add_derived(source, QStringLiteral("b"));
    model.add_device(dev.get());

    // The payload built by hand is source's ptr() handle, which must equal what mimeData writes
    // for its row.
    const auto data = payload(handles({source->ptr()}));
    std::unique_ptr<QMimeData> dragged(model.mimeData({model.index(source)}));
    EXPECT_EQ(dragged->data(QStringLiteral("application/x-datamodelnode")),
              data->data(QStringLiteral("application/x-datamodelnode")));
    // Row 0 is passed, yet the copy lands at child(1), after "existing".
    ASSERT_TRUE(model.canDropMimeData(data.get(), Qt::MoveAction, 0, 0, model.index(in1)));
    ASSERT_TRUE(model.dropMimeData(data.get(), Qt::MoveAction, 0, 0, model.index(in1)));

    ASSERT_EQ(static_cast<data_model_node*>(in1)->count(), 2);
    auto copy = qobject_cast<doubler*>(static_cast<data_model_node*>(in1)->child(1));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->name(), QStringLiteral("filt"));
    EXPECT_DOUBLE_EQ(copy->scale(), 2.5);
    const auto copy_node = static_cast<data_model_node*>(copy);
    ASSERT_EQ(copy_node->count(), 2);
    EXPECT_EQ(copy_node->child(0)->name(), QStringLiteral("a"));
    EXPECT_EQ(copy_node->child(1)->name(), QStringLiteral("b"));
    EXPECT_EQ(model.rowCount(model.index(copy)), 2);
    EXPECT_EQ(static_cast<data_model_node*>(source)->count(), 2) << "the source stays";
    EXPECT_EQ(source->parent_node(), in0);
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.lines().join(QLatin1Char('\n')).toStdString();
}

// Each bad payload is refused, logs one "drop refused" line and never reaches the factory; a
// text-only payload is refused by canDropMimeData too.
TEST(data_model, drops_naming_no_live_node_are_refused_with_a_log_line)
{
    log_capture log;
    data_model model;
    int requests = 0;
    QObject::connect(&model, &data_model::create_node, [&](data_model_node* p, QDomElement& e) {
        ++requests;
        return create_test_node(p, e);
    });
    auto dev = make_device(QStringLiteral("dev"));
    auto target = add_input(dev.get(), QStringLiteral("in"));
    auto source_input = add_input(dev.get(), QStringLiteral("source"));
    model.add_device(dev.get());

    // A drag made from a derived channel that is then deleted, while a newer
    // channel is built at its address.
    alignas(doubler) std::byte storage[sizeof(doubler)];
    // The successor is built in the same storage, so it has the dragged node's address; its ptr()
    // resolves to it, while the handle recorded before the destruction must not.
    auto dragged = new (storage) doubler(source_input);
    const std::unique_ptr<QMimeData> stale(model.mimeData({model.index(dragged)}));
    dragged->~doubler();
    auto successor = new (storage) doubler(source_input);
    ASSERT_EQ(node_registry::find(successor->ptr()), successor);

    QObject not_a_node;
    // Payloads: empty, five of a handle's eight bytes, that stale handle, raw addresses given
    // instead of handles (even of a live node or a plain QObject), and an arbitrary number.
    const struct
    {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"no handle", QByteArray()},
        {"a truncated handle", handles({target->ptr()}).left(5)},
        {"a deleted node whose address was reused",
         stale->data(QStringLiteral("application/x-datamodelnode"))},
        {"the address of a live node", handles({quint64(reinterpret_cast<quintptr>(target))})},
        {"the address of an object that is not a node", handles({quint64(reinterpret_cast<quintptr>(&not_a_node))})},
        {"a made-up number", handles({0x10})},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(model.dropMimeData(payload(c.bytes).get(), Qt::CopyAction, -1, -1, model.index(target))) << c.what;
    EXPECT_EQ(log.lines_matching(QStringLiteral("drop refused")), int(std::size(cases)));

    QMimeData other;
    other.setText(QStringLiteral("dev/0"));
    EXPECT_FALSE(model.canDropMimeData(&other, Qt::CopyAction, -1, -1, model.index(target)));
    EXPECT_FALSE(model.dropMimeData(&other, Qt::CopyAction, -1, -1, model.index(target)));
    // No refused drop asked for a node, and target gained no child.
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(static_cast<data_model_node*>(target)->count(), 0);
    // The successor lives in a stack buffer rather than on the heap, so its destructor is run by
    // hand.
    successor->~doubler();
}

TEST(data_model, workspace_devices_are_saved_and_loaded_through_the_factory)
{
    data_model model;
    auto dev = make_device(QStringLiteral("dev"));
    auto in = add_input(dev.get(), QStringLiteral("in"));
    in->set_scale(3.0);
    add_derived(in, QStringLiteral("filt"));
    model.add_device(dev.get());

    QDomDocument document;
    auto devices = document.createElement(QStringLiteral("devices"));
    document.appendChild(devices);
    auto unknown = document.createElement(QStringLiteral("device"));
    unknown.setAttribute(QStringLiteral("name"), QStringLiteral("unknown"));
    devices.appendChild(unknown);
    // save appends after the element already there, so the last device element is dev, tagged with
    // its node type; load then asks the factory for both.
    model.save(devices);
    ASSERT_EQ(devices.elementsByTagName(QStringLiteral("device")).count(), 2);
    EXPECT_EQ(devices.lastChildElement().attribute(QStringLiteral("node")), QStringLiteral("varn::device"));

    // The factory knows only the saved device; the channels below it come
    // through the same factory, asked by the loading device.
    data_model loaded;
    std::vector<std::unique_ptr<device>> created;
    // A null parent means a device element: only "dev" is built, so "unknown" yields null and gets
    // no row, while channels go to create_test_node.
    QObject::connect(&loaded, &data_model::create_node, [&](data_model_node* p, QDomElement& e) -> data_model_node* {
        if (p)
            return create_test_node(p, e);
        if (e.attribute(QStringLiteral("name")) != QLatin1String("dev"))
            return nullptr;
        created.push_back(std::make_unique<device>(nullptr));
        return created.back().get();
    });
    loaded.load(devices);

    ASSERT_EQ(loaded.rowCount(), 1);
    // dev/0/0 is the saved filt under in, found by index and named by its restored names, with
    // in's scale of 3.0 kept.
    auto copy = loaded.node(QStringLiteral("dev/0/0"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->full_name(), QStringLiteral("dev/in/filt"));
    EXPECT_TRUE(qobject_cast<doubler*>(copy));
    EXPECT_DOUBLE_EQ(qobject_cast<analog_data*>(copy->parent_node())->scale(), 3.0);
}
