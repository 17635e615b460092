/*
 * Exercises analog_data channels on their own and under a device node. It covers how a fed block
 * reaches derived children and the history ring, how rate, unit, reference and colour pass from
 * parent to child, and how parameters are set, saved and loaded. The helpers feed and block push
 * and read a channel's block; doubler children take a parent and an optional hidden flag, and the
 * traces below show each one holding twice its parent's scaled samples. Hidden children still
 * receive blocks, but rate changes and purge skip them. One test reads a channel from another
 * thread while blocks are delivered under the device lock.
 */
#include "fixtures.h"

#include "core/device_lock.h"
#include "support/device_rig.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace varn;
using namespace varn::test;

TEST(analog_data, delivery_reaches_children_before_the_parent_announces)
{
    device dev(nullptr);
    // The data_model_node cast picks the constructor for a channel hung directly under a device
    // rather than under another channel; the second argument is the hidden flag, as in the
    // derived-channel constructors.
    auto input = new analog_data(static_cast<data_model_node*>(&dev), false);
    input->set_scale(0.5);
    auto visible = new doubler(input);
    auto hidden = new doubler(input, true);

    QStringList order;
    QObject::connect(visible, &analog_data::data_changed, [&] { order << QStringLiteral("visible"); });
    QObject::connect(hidden, &analog_data::data_changed, [&] { order << QStringLiteral("hidden"); });
    std::vector<double> seen_in_child;
    // The parent's handler reads the visible child's block, so it records what the children
    // already hold at the moment the parent announces.
    QObject::connect(input, &analog_data::data_changed, [&] {
        order << QStringLiteral("input");
        seen_in_child = block(*visible);
    });

    // Trace: {2, 4, 6} scaled by 0.5 gives {1, 2, 3} in the input, each child then holds twice
    // that, {2, 4, 6}, and both children announce before the input does.
    feed(*input, {2.0, 4.0, 6.0});
    EXPECT_EQ(order, (QStringList{QStringLiteral("visible"), QStringLiteral("hidden"), QStringLiteral("input")}));
    EXPECT_EQ(block(*input), (std::vector<double>{1.0, 2.0, 3.0}));
    EXPECT_EQ(seen_in_child, (std::vector<double>{2.0, 4.0, 6.0})) << "children get the parent's scaled block";
    EXPECT_EQ(block(*hidden), (std::vector<double>{2.0, 4.0, 6.0}));
}

TEST(analog_data, history_ring_takes_the_newest_samples)
{
    struct ring_case
    {
        size_t start_index;
        int block;
        std::vector<double> ring;
        size_t index;
    };
    // A ring of 10 zeros after set_history, its write index moved to
    // `start_index` by a first block, then a block of 1..n.
    const std::vector<ring_case> cases{
        {8, 4, {3, 4, 0, 0, 0, 0, 0, 0, 1, 2}, 2},
        {8, 25, {18, 19, 20, 21, 22, 23, 24, 25, 16, 17}, 8},
        {0, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0},
        {3, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 3},
    };
    for (const auto& c : cases) {
        analog_data a(10.0);
        // Rate 10 and a history of 1.0 give the ten-slot ring asserted next.
        a.setProperty("history", 1.0);
        ASSERT_EQ(a.history_ring().size(), 10u);
        // A block of start_index zeros only moves the write index; the ring still holds nothing
        // but zeros.
        feed(a, std::vector<double>(c.start_index, 0.0));
        ASSERT_EQ(a.history_index(), c.start_index);
        std::vector<double> samples(size_t(c.block));
        for (int i = 0; i < c.block; ++i)
            samples[size_t(i)] = i + 1;
        // Trace for start 8, block 4: 1 and 2 fill slots 8 and 9, 3 and 4 wrap to slots 0 and 1,
        // and the index ends at 2. For block 25, only the newest ten, 16 to 25, are written from
        // slot 8, so 16 lands at 8 and 18 at 0, and the index comes back to 8.
        feed(a, samples);
        EXPECT_EQ(a.history_ring(), c.ring) << "start " << c.start_index << " block " << c.block;
        EXPECT_EQ(a.history_index(), c.index);
    }
}

TEST(analog_data, history_length_follows_the_rate_at_the_call)
{
    analog_data a(10.0);
    QSignalSpy spy(&a, &analog_data::history_changed);
    // At rate 10, 0.25 s is 2.5 samples, which gives a ring of 3; the property then reads back 3 /
    // 10 = 0.3, the length actually kept.
    a.setProperty("history", 0.25);
    EXPECT_EQ(a.history_ring(), std::vector<double>(3, 0.0));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_NEAR(a.property("history").toDouble(), 0.3, 1e-12);
    a.setProperty("history", 0.3);
    EXPECT_EQ(spy.count(), 2) << "emitted even when the length stays";

    // Four samples go into three slots, so 4 overwrites 1; getHistoryArray lists from the oldest,
    // giving {2, 3, 4}.
    feed(a, {1, 2, 3, 4});
    EXPECT_EQ(a.getHistoryArray(), (QJsonArray{2, 3, 4}));

    // A negative history empties the ring, yet blocks are still delivered to the channel.
    a.setProperty("history", -1.0);
    EXPECT_TRUE(a.history_ring().empty());
    feed(a, {5});
    EXPECT_EQ(block(a), std::vector<double>{5});

    // With rate 0, any history request reads back as 0.
    analog_data silent(0.0);
    silent.setProperty("history", 5.0);
    EXPECT_EQ(silent.property("history").toDouble(), 0.0);
}

TEST(analog_data, rate_reaches_visible_children_first_and_is_announced)
{
    analog_data top(100.0);
    auto visible = new doubler(&top);
    auto hidden = new doubler(&top, true);
    double child_rate_when_parent_changed = 0;
    // Records the visible child's rate while rate_changed runs, which shows that children are
    // updated before the parent announces.
    QObject::connect(&top, &analog_data::rate_changed, [&] { child_rate_when_parent_changed = visible->get_rate(); });
    QSignalSpy spy(&top, &analog_data::rate_changed);

    // A change of 1e-10 is within the setters' tolerance, so nothing changes and nothing is
    // announced.
    top.set_rate(100.0 + 1e-10);
    EXPECT_EQ(spy.count(), 0);
    top.set_rate(200.0);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(top.get_rate(), 200.0);
    EXPECT_EQ(visible->get_rate(), 200.0);
    EXPECT_EQ(child_rate_when_parent_changed, 200.0);
    // Hidden children keep their own rate.
    EXPECT_EQ(hidden->get_rate(), 100.0);
}

TEST(analog_data, colours_step_69_degrees_of_hue)
{
    // h is a static hue counter shared by every channel; it is reset here so the colours below do
    // not depend on channels made by earlier tests.
    analog_data::h = 0.0f;
    analog_data a(1.0), b(1.0), c(1.0);
    EXPECT_EQ(a.color(), 0xFF0000);
    EXPECT_EQ(b.color(), 0xD8FF00);
    EXPECT_EQ(c.color(), 0x00FF4C);
    // Each construction takes the current hue and advances it by 69 degrees: a, b and c get 0, 69
    // and 138, which leaves 3 × 69 = 207 for the next channel.
    EXPECT_EQ(analog_data::h, 207.0f);
}

TEST(analog_data, constructors_take_rate_and_unit_from_the_parent)
{
    analog_data top(2500.0);
    top.set_unit(QStringLiteral("mm/s"));
    // A child made under a channel takes the parent's rate and unit, but it starts with scale 1
    // rather than the parent's scale.
    doubler child(&top);
    EXPECT_EQ(child.get_rate(), 2500.0);
    EXPECT_EQ(child.unit(), QStringLiteral("mm/s"));
    EXPECT_EQ(child.scale(), 1.0);

    // The two null parents give different rates: a null analog_data parent gives 100000, a null
    // node parent gives 0.
    analog_data orphan(static_cast<analog_data*>(nullptr), false);
    EXPECT_EQ(orphan.get_rate(), 100000.0);
    analog_data under_node(static_cast<data_model_node*>(nullptr), false);
    EXPECT_EQ(under_node.get_rate(), 0.0);
}

TEST(analog_data, reference_comes_from_the_channel_above)
{
    struct referenced : analog_data
    {
        referenced()
            : analog_data(10.0)
        {
        }
        // Only the top channel reports a reference; the doublers below it return the value found
        // above them.
        double reference() const override { return 3e-6; }
    };
    referenced input;
    doubler d(&input);
    doubler dd(&d);
    EXPECT_EQ(dd.reference(), 3e-6);
    QSignalSpy spy(&dd, &analog_data::reference_changed);
    // Emitting on the top channel reaches the grandchild, so the signal is passed down two levels.
    Q_EMIT input.reference_changed();
    EXPECT_EQ(spy.count(), 1);
    // A channel with no channel above it and no override reports 0.
    analog_data alone(1.0);
    EXPECT_EQ(alone.reference(), 0.0);
}

TEST(analog_data, block_accessors_and_purge)
{
    analog_data top(10.0);
    auto child = new doubler(&top);
    auto hidden = new doubler(&top, true);
    // An empty block reads 0 at both ends rather than failing.
    EXPECT_EQ(top.front_value(), 0.0);
    EXPECT_EQ(top.back_value(), 0.0);
    feed(top, {1, 2, 3});
    EXPECT_EQ(top.value_at(0), 1.0);
    // An index equal to count() is past the end and reads as 0.
    EXPECT_EQ(top.value_at(top.count()), 0.0);
    EXPECT_EQ(top.front_value(), 1.0);
    EXPECT_EQ(top.back_value(), 3.0);
    std::vector<double> out{9};
    // get_data appends through the iterator, so the existing 9 stays in front.
    top.get_data(std::back_inserter(out));
    EXPECT_EQ(out, (std::vector<double>{9, 1, 2, 3}));

    // purge leaves a single zero in the channel and its visible children, while hidden children
    // keep their {2, 4, 6}.
    top.purge();
    EXPECT_EQ(block(top), std::vector<double>{0.0});
    EXPECT_EQ(block(*child), std::vector<double>{0.0});
    EXPECT_EQ(block(*hidden).size(), 3u) << "hidden children are not purged";
    // analog_data_root climbs to the topmost channel.
    EXPECT_EQ(child->analog_data_root(), &top);
}

TEST(analog_data, readers_on_another_thread_see_whole_blocks_while_blocks_are_delivered)
{
    device dev(nullptr);
    auto input = new analog_data(static_cast<data_model_node*>(&dev), false);
    // Rate 1000 and history 0.1 give a ring that the reader's history calls keep touching while
    // blocks arrive.
    input->set_rate(1000.0);
    input->setProperty("history", 0.1);
    std::atomic<bool> done{false};
    // Blocks of alternating length, each a fresh allocation filled with its
    // own number, delivered as the acquisition side does: under the lock.
    std::thread delivering([&] {
        for (int i = 1; i <= 2000; ++i) {
            const device_lock lock(&dev);
            // Swapping in a fresh vector replaces the channel's storage outright. Lengths of 7 and
            // 700 alternate, so a reader that copied during the swap would see mixed values or
            // sizes. set_data is then called over the channel's own range.
            std::vector<double>(size_t(i % 2 ? 7 : 700), double(i)).swap(*input);
            input->set_data(input->begin(), input->end());
        }
        done.store(true);
    });
    int torn = 0;
    while (!done.load()) {
        std::vector<double> copy;
        input->get_data(std::back_inserter(copy));
        // Every block is filled with one number, so a whole copy has all samples equal to its
        // first; an empty copy counts as whole.
        if (size_t(std::count(copy.begin(), copy.end(), copy.empty() ? 0.0 : copy.front())) != copy.size())
            ++torn;
        const double last = input->back_value();
        // Blocks hold the numbers 1 to 2000 and an empty block reads 0, so any value outside that
        // range came from a half-replaced block.
        if (!(last >= 0.0 && last <= 2000.0))
            ++torn;
        // Index 650 lies past the end of every 7-sample block and inside every 700-sample one, so
        // both paths run while the size keeps changing.
        input->value_at(650);
        input->getHistoryArray();
    }
    delivering.join();
    EXPECT_EQ(torn, 0);
}

TEST(analog_data, setters_ignore_changes_within_1e9)
{
    analog_data a(1.0);
    QSignalSpy scale(&a, &analog_data::scale_changed);
    QSignalSpy color(&a, &analog_data::color_changed);
    QSignalSpy unit(&a, &analog_data::unit_changed);
    // 5e-10 is below the 1e-9 tolerance, so scale stays 1 and no signal fires; set_parameter still
    // reports the name as handled.
    a.set_scale(1.0 + 5e-10);
    EXPECT_TRUE(a.set_parameter(QStringLiteral("scale"), 1.0));
    EXPECT_EQ(scale.count(), 0);
    // A NaN scale is rejected and the old value is kept.
    a.set_scale(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(a.scale(), 1.0);
    EXPECT_TRUE(a.set_parameter(QStringLiteral("scale"), 2.0));
    EXPECT_EQ(scale.count(), 1);

    // A colour box sends 0xAARRGGBB unsigned; it is stored as it arrives.
    EXPECT_TRUE(a.set_parameter(QStringLiteral("color"), QVariant::fromValue(0xFF123456u)));
    // Only the RGB bits are compared; the alpha byte is stored as sent.
    EXPECT_EQ(a.color() & 0xFFFFFF, 0x123456);
    EXPECT_EQ(color.count(), 1);
    EXPECT_TRUE(a.set_parameter(QStringLiteral("unit"), QStringLiteral("g")));
    // Setting the same unit twice announces only once.
    EXPECT_TRUE(a.set_parameter(QStringLiteral("unit"), QStringLiteral("g")));
    EXPECT_EQ(unit.count(), 1);
    // rate cannot be set through set_parameter, so the call reports false.
    EXPECT_FALSE(a.set_parameter(QStringLiteral("rate"), 5));
}

TEST(analog_data, settings_rows_and_state)
{
    // units is static and supplies the items of the unit combobox; it is cleared at the end so
    // later tests start with an empty list.
    analog_data::units = {QStringLiteral("V"), QStringLiteral("g")};
    analog_data a(1.0);
    a.set_name(QStringLiteral("acc"));
    a.set_unit(QStringLiteral("g"));
    const auto s = a.settings();
    // QJsonObject returns its keys sorted, so the numeric prefixes fix the row order.
    EXPECT_EQ(s.keys(), (QStringList{QStringLiteral("00_name"), QStringLiteral("10_color"), QStringLiteral("11_scale"),
                                     QStringLiteral("12_unit")}));
    const auto scale = s.value(QStringLiteral("11_scale")).toObject();
    EXPECT_EQ(scale.value(QStringLiteral("type")).toString(), QStringLiteral("double"));
    EXPECT_EQ(scale.value(QStringLiteral("min")).toDouble(), 1e-6);
    EXPECT_EQ(scale.value(QStringLiteral("max")).toDouble(), 1000000.0);
    EXPECT_EQ(scale.value(QStringLiteral("prec")).toInt(), 6);
    const auto unit = s.value(QStringLiteral("12_unit")).toObject();
    EXPECT_EQ(unit.value(QStringLiteral("type")).toString(), QStringLiteral("combobox"));
    EXPECT_TRUE(unit.value(QStringLiteral("editable")).toBool());
    EXPECT_EQ(unit.value(QStringLiteral("items")).toArray(), (QJsonArray{QStringLiteral("V"), QStringLiteral("g")}));
    EXPECT_EQ(unit.value(QStringLiteral("value")).toString(), QStringLiteral("g"));
    EXPECT_EQ(s.value(QStringLiteral("10_color")).toObject().value(QStringLiteral("type")).toString(),
              QStringLiteral("color"));

    QJsonObject state;
    a.get_state(state);
    // get_state stores the class name, namespace included, under node.
    EXPECT_EQ(state.value(QStringLiteral("node")).toString(), QStringLiteral("varn::analog_data"));
    EXPECT_EQ(state.value(QStringLiteral("name")).toString(), QStringLiteral("acc"));
    EXPECT_EQ(state.value(QStringLiteral("unit")).toString(), QStringLiteral("g"));
    EXPECT_EQ(state.value(QStringLiteral("scale")).toDouble(), 1.0);
    analog_data::units.clear();
}

TEST(analog_data, save_and_load_attributes)
{
    analog_data a(1.0);
    a.set_color(0x123456);
    a.set_scale(2.5);
    a.set_unit(QStringLiteral("um"));

    QDomDocument doc;
    auto detached = doc.createElement(QStringLiteral("x"));
    // save writes only the channel's own attributes and leaves out node.
    a.save(detached);
    EXPECT_FALSE(detached.hasAttribute(QStringLiteral("node")));
    // The colour is written in decimal: 0x123456 is 1193046.
    EXPECT_EQ(detached.attribute(QStringLiteral("color")), QStringLiteral("1193046"));
    EXPECT_EQ(detached.attribute(QStringLiteral("unit")), QStringLiteral("um"));
    EXPECT_EQ(detached.attribute(QStringLiteral("scale")).toDouble(), 2.5);

    QSignalSpy color(&a, &analog_data::color_changed);
    auto bare = doc.createElement(QStringLiteral("y"));
    // For an element with no attributes, the colour is kept without a signal, the unit becomes
    // empty and the scale falls back to 1.
    a.load(bare);
    EXPECT_EQ(a.color(), 0x123456) << "no colour keeps the colour";
    EXPECT_EQ(a.unit(), QString()) << "no unit empties it";
    EXPECT_EQ(a.scale(), 1.0) << "no scale means 1";
    EXPECT_EQ(color.count(), 0);

    auto broken = doc.createElement(QStringLiteral("z"));
    broken.setAttribute(QStringLiteral("scale"), QStringLiteral("nan"));
    // An unreadable scale also falls back to 1.
    a.load(broken);
    EXPECT_EQ(a.scale(), 1.0);
}
