/*
 * Tests one analog input on its own, under a bare device. They check the calibration formula
 * applied to each delivered value and picking one channel out of an interleaved block. They also
 * check the order of the mode signals, refusal of values that would break the calibration, and the
 * calibration mode that measures the RMS and proposes a constant. The last test covers offset
 * zeroing and XML load and save. Most settings go by name through `set_parameter`, which returns
 * false for a refused value and keeps the old one.
 */
#include "hw/analog_input.h"
#include "hw_fixtures.h"

#include "core/device.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace varn;
using namespace varn::test;
using varn::hw::analog_input;

namespace {

// One row of the formula check: the five settings, one raw value, and the value the input should
// then hold.
struct input_case
{
    double sensitivity, gain, offset, scale;
    bool inverting;
    double raw, expected;
};

} // namespace

TEST(analog_input, calibration_formula)
{
    // delivered = scale · s · raw / (sensitivity · gain) − offset
    const std::vector<input_case> cases{
        {0.01, 2.0, 0.0, 1.0, false, 0.5, 25.0},
        {1.0, 1.0, 1.0, 2.0, false, 1.0, 1.0},
        {1.0, 1.0, 1.0, 2.0, true, 1.0, -3.0},
        {0.1, 4.0, -0.5, 1.0, true, 2.0, -4.5},
    };
    // The first row gives 1 · 0.5 / (0.01 · 2) − 0 = 25. Inverting makes s −1, so the third row
    // gives 2 · −1 · 1 / 1 − 1 = −3, and the fourth gives −2 / 0.4 + 0.5 = −4.5.
    for (const auto& c : cases) {
        // A fresh device and input for each row, so no setting carries over into the next row.
        device dev(nullptr);
        analog_input in(1000.0, QStringLiteral("a"), false, false, &dev);
        ASSERT_TRUE(in.set_parameter(QStringLiteral("sensitivity"), c.sensitivity));
        ASSERT_TRUE(in.set_parameter(QStringLiteral("gain"), c.gain));
        ASSERT_TRUE(in.set_parameter(QStringLiteral("offset"), c.offset));
        ASSERT_TRUE(in.set_parameter(QStringLiteral("scale"), c.scale));
        ASSERT_TRUE(in.set_parameter(QStringLiteral("inverse"), c.inverting));
        double raw = c.raw;
        in.set_data(&raw, 1, 0, 1);
        ASSERT_EQ(in.size(), 1u);
        EXPECT_NEAR(in[0], c.expected, 1e-12) << c.sensitivity << " " << c.gain << " " << c.offset;
    }
}

TEST(analog_input, takes_every_step_th_value_of_its_channel)
{
    device dev(nullptr);
    analog_input in(1000.0, QStringLiteral("a"), false, false, &dev);
    in.set_sensitivity(1.0);
    std::vector<double> block{0, 1, 2, 3, 4, 5, 6, 7, 8};
    // From index 1 in steps of 3 over nine values: 1, 4, 7.
    in.set_data(block.data(), 9, 1, 3);
    EXPECT_EQ(std::vector<double>(in.begin(), in.end()), (std::vector<double>{1, 4, 7}));
}

TEST(analog_input, mode_and_reference_signals)
{
    device dev(nullptr);
    analog_input in(1000.0, QStringLiteral("a"), true, true, &dev);
    EXPECT_EQ(in.reference(), 1000.0);
    QStringList order;
    QObject::connect(&in, &analog_input::iepe_changed, [&] { order << QStringLiteral("iepe"); });
    QObject::connect(&in, &analog_input::coupling_changed, [&] { order << QStringLiteral("coupling"); });
    // Each coupling change emits `iepe_changed` before `coupling_changed`, both on the way to 2
    // and on the way back to 0.
    EXPECT_TRUE(in.set_parameter(QStringLiteral("coupling"), 2));
    EXPECT_TRUE(in.set_parameter(QStringLiteral("coupling"), 0));
    EXPECT_EQ(order, (QStringList{QStringLiteral("iepe"), QStringLiteral("coupling"), QStringLiteral("iepe"),
                                  QStringLiteral("coupling")}));
    QSignalSpy sens(&in, &analog_input::sensitivity_changed);
    // 0.001 is already the sensitivity, so no signal is emitted.
    EXPECT_TRUE(in.set_parameter(QStringLiteral("sensitivity"), 0.001));
    EXPECT_EQ(sens.count(), 0);
    const auto rows = in.settings();
    // Coupling offers three items, and this input shows no separate iepe row.
    EXPECT_EQ(rows[QStringLiteral("26_coupling")].toObject()[QStringLiteral("items")].toArray().size(), 3);
    EXPECT_FALSE(rows.contains(QStringLiteral("25_iepe")));
}

TEST(analog_input, values_that_would_break_the_calibration_are_refused)
{
    device dev(nullptr);
    analog_input in(1000.0, QStringLiteral("a"), false, false, &dev);
    // Zero, negative, infinite and NaN values are refused for each of the three divisors; offset
    // refuses NaN. All four keep their defaults.
    for (const char* name : {"sensitivity", "gain", "reference"})
        for (double bad : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")})
            EXPECT_FALSE(in.set_parameter(QLatin1String(name), bad)) << name << " " << bad;
    EXPECT_FALSE(in.set_parameter(QStringLiteral("offset"), std::nan("")));
    EXPECT_EQ(in.sensitivity(), 0.001);
    EXPECT_EQ(in.gain(), 1.0);
    EXPECT_EQ(in.reference(), 1000.0);
    EXPECT_EQ(in.offset(), 0.0);

    // A calibration constant of 0 would silence the channel for good.
    EXPECT_FALSE(in.set_parameter(QStringLiteral("clbr_const"), 0.0));
    EXPECT_FALSE(in.set_parameter(QStringLiteral("clbr_const"), QStringLiteral("x")));
    EXPECT_EQ(in.sensitivity(), 0.001);
    // A constant of 2 doubles the sensitivity, from 0.001 to 0.002.
    EXPECT_TRUE(in.set_parameter(QStringLiteral("clbr_const"), 2.0));
    EXPECT_DOUBLE_EQ(in.sensitivity(), 0.002);
}

TEST(analog_input, calibration_mode_measures_the_rms)
{
    device dev(nullptr);
    analog_input in(1000.0, QStringLiteral("a"), false, false, &dev);
    in.set_sensitivity(1.0);
    // Switching calibration on twice is accepted both times. While it is on, the action row shows,
    // and the constant row loses its type and gains an apply button.
    EXPECT_TRUE(in.set_parameter(QStringLiteral("clbr"), true));
    EXPECT_TRUE(in.set_parameter(QStringLiteral("clbr"), true));
    EXPECT_TRUE(in.set_parameter(QStringLiteral("clbr_action"), 2.0));
    auto rows = in.settings();
    EXPECT_TRUE(rows.contains(QStringLiteral("51_clbr_action")));
    const auto constant = rows[QStringLiteral("52_clbr_const")].toObject();
    EXPECT_FALSE(constant.contains(QStringLiteral("type")));
    EXPECT_TRUE(constant[QStringLiteral("apply_button")].toBool());

    QSignalSpy spy(&in, &analog_input::clbr_constant_changed);
    std::vector<double> block(1000, 4.0); // RMS 4, the calibrator should read 2
    in.set_data(block.data(), 1000, 0, 1);
    // The constant comes through `clbr_constant_changed` with the parameter name and value,
    // possibly after `set_data` returns, hence the wait.
    ASSERT_TRUE(wait_until([&] { return spy.count() >= 1; }));
    EXPECT_EQ(spy.last().at(0).toString(), QStringLiteral("clbr_const"));
    EXPECT_NEAR(spy.last().at(1).toDouble(), 2.0, 1e-12);
    // Accepting the constant 2 doubles the sensitivity from 1 to 2, so the same block of 4 then
    // reads 4 / 2 = 2.
    EXPECT_TRUE(in.set_parameter(QStringLiteral("clbr_const"), spy.last().at(1)));
    in.set_data(block.data(), 1000, 0, 1);
    EXPECT_NEAR(in.back(), 2.0, 1e-12);
    // Switching calibration off removes the action row again.
    EXPECT_TRUE(in.set_parameter(QStringLiteral("clbr"), false));
    EXPECT_FALSE(in.settings().contains(QStringLiteral("51_clbr_action")));
}

TEST(analog_input, offset_to_zero_and_workspace_defaults)
{
    device dev(nullptr);
    analog_input in(1000.0, QStringLiteral("a"), false, false, &dev);
    // With no data delivered yet, zeroing leaves the offset at 0.
    in.offset_to_zero();
    EXPECT_EQ(in.offset(), 0.0);
    in.set_sensitivity(1.0);
    std::vector<double> block(2000, 0.75);
    in.set_data(block.data(), 2000, 0, 1);
    // After a block of 0.75 the offset becomes 0.75, so the same block then reads 0.75 − 0.75 = 0.
    in.offset_to_zero();
    EXPECT_NEAR(in.offset(), 0.75, 1e-12);
    in.set_data(block.data(), 2000, 0, 1);
    EXPECT_NEAR(in.back(), 0.0, 1e-12);

    QDomDocument doc;
    auto bare = doc.createElement(QStringLiteral("child"));
    // An element without attributes resets the input to workspace defaults, with a reference of 1
    // rather than the constructor's 1000.
    in.load(bare);
    EXPECT_EQ(in.sensitivity(), 1.0);
    EXPECT_EQ(in.gain(), 1.0);
    EXPECT_EQ(in.offset(), 0.0);
    EXPECT_EQ(in.reference(), 1.0);

    auto broken = doc.createElement(QStringLiteral("child"));
    broken.setAttribute(QStringLiteral("sensitivity"), QStringLiteral("0"));
    broken.setAttribute(QStringLiteral("gain"), QStringLiteral("-2"));
    // Zero sensitivity and negative gain from XML are refused, so both stay at 1.
    in.load(broken);
    EXPECT_EQ(in.sensitivity(), 1.0);
    EXPECT_EQ(in.gain(), 1.0);

    in.set_sensitivity(0.5);
    in.set_inverting(true);
    auto saved = doc.createElement(QStringLiteral("child"));
    in.save(saved);
    // The attribute names are checked as they stand.
    for (const char* a : {"sensitivity", "gain", "offset", "reference", "is_inverting", "is_couping", "is_iepe"})
        EXPECT_TRUE(saved.hasAttribute(QLatin1String(a))) << a;
    analog_input copy(1000.0, QStringLiteral("b"), false, false, &dev);
    copy.load(saved);
    EXPECT_EQ(copy.sensitivity(), 0.5);
    EXPECT_TRUE(copy.is_inverting());
}
