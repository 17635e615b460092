/*
 * Tests saving and loading device trees as XML. A tree built in code is written with to_xml and
 * loaded into a fresh device whose create_node signal is answered by create_test_node. The two
 * trees are then compared by text, full names and paths. Loading fills existing children by
 * position before asking the factory for new ones. It skips elements the factory refuses and
 * elements not named child, and it forwards factory requests from deep nodes up to the root.
 */
#include "fixtures.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace varn;
using namespace varn::test;

namespace {

// A device with two inputs, each carrying a chain of two derived channels.
std::unique_ptr<device> build_device()
{
    auto dev = std::make_unique<device>(nullptr);
    dev->set_name(QStringLiteral("gen"));
    for (int i = 0; i < 2; ++i) {
        auto in = new analog_data(static_cast<data_model_node*>(dev.get()), false);
        in->set_name(QStringLiteral("ai%1").arg(i));
        in->set_unit(QStringLiteral("m/s²"));
        in->set_scale(0.1 * (i + 1));
        auto d1 = new doubler(in);
        d1->set_name(QStringLiteral("intg"));
        auto d2 = new doubler(d1);
        d2->set_name(QStringLiteral("rms ") + QString::number(i));
        d2->set_scale(1.0 / 3.0);
        // Each chain ends in a hidden doubler that must not be saved. The visible nodes are 2
        // inputs times (input, intg, rms), so 6 child elements.
        new doubler(d2, true);
        dev->add_ai(in);
    }
    return dev;
}

// Preorder walk over visible children, recording every node's full name and path.
void collect(data_model_node* n, QStringList& names, QStringList& paths)
{
    names << n->full_name();
    paths << n->path();
    for (int i = 0; i < n->count(); ++i)
        collect(n->child(i), names, paths);
}

} // namespace

TEST(workspace, device_tree_round_trips_byte_for_byte)
{
    auto original = build_device();
    const QString xml = to_xml(*original);
    QStringList names, paths;
    collect(original.get(), names, paths);

    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(xml));
    device loaded(nullptr);
    QObject::connect(&loaded, &data_model_node::create_node, &create_test_node);
    // to_xml wraps the device element in an outer document element, so the device is looked up
    // beneath it.
    loaded.load(doc.documentElement().firstChildElement(QStringLiteral("device")));

    // The saved text must match exactly, including the non-ASCII unit and the scale of 1/3.
    EXPECT_EQ(to_xml(loaded), xml);
    QStringList names2, paths2;
    collect(&loaded, names2, paths2);
    EXPECT_EQ(names2, names);
    EXPECT_EQ(paths2, paths);
    EXPECT_TRUE(xml.contains(QStringLiteral("node=\"varn::device\"")));
    EXPECT_EQ(xml.count(QStringLiteral("<child")), 6) << "hidden children are not saved";
}

TEST(workspace, existing_children_are_filled_by_position_and_refused_elements_skipped)
{
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(QStringLiteral(
        "<device name=\"d\">"
        "<child node=\"varn::analog_data\" name=\"first\" unit=\"V\"/>"
        "<child node=\"unknown::thing\" name=\"second\"/>"
        "<child node=\"varn::analog_data\" name=\"third\"/>"
        "<other node=\"varn::analog_data\" name=\"ignored\"/>"
        "</device>")));
    device dev(nullptr);
    auto existing = new analog_data(static_cast<data_model_node*>(&dev), false);
    QStringList requested;
    QObject::connect(&dev, &data_model_node::create_node, [&](data_model_node* parent, QDomElement& e) {
        requested << e.attribute(QStringLiteral("name"));
        return create_test_node(parent, e);
    });
    dev.load(doc.documentElement());

    // The first element fills the existing channel without a factory request and sets its name and
    // unit. "second" is requested but refused by create_test_node, so it is skipped. "third" is
    // created. The <other> element is never requested.
    EXPECT_EQ(requested, (QStringList{QStringLiteral("second"), QStringLiteral("third")}));
    ASSERT_EQ(dev.count(), 2);
    EXPECT_EQ(dev.child(0), existing);
    EXPECT_EQ(existing->name(), QStringLiteral("first"));
    EXPECT_EQ(existing->unit(), QStringLiteral("V"));
    EXPECT_EQ(dev.child(1)->name(), QStringLiteral("third"));
}

TEST(workspace, factory_requests_travel_up_from_deep_nodes)
{
    // A derived channel loading its own children asks through the chain of
    // forwarding connections; the answer of the root's receiver comes back.
    device dev(nullptr);
    auto in = new analog_data(static_cast<data_model_node*>(&dev), false);
    auto chain = new doubler(in);
    QObject::connect(&dev, &data_model_node::create_node, &create_test_node);
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(QStringLiteral(
        "<child node=\"varn::test::doubler\" name=\"c\"><child node=\"varn::test::doubler\" name=\"cc\"/></child>")));
    // chain has no create_node receiver of its own, so the request passes through in and dev to
    // create_test_node. dev and in are unnamed, which gives the empty segments in "//c/cc".
    chain->load(doc.documentElement());
    ASSERT_EQ(chain->data_model_node::count(), 1);
    EXPECT_EQ(chain->child(0)->full_name(), QStringLiteral("//c/cc"));
}
