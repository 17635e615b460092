/*
 * Tests the integrator and differentiator channels, which are derived channels built on an
 * analog_data source. The run helper pushes blocks into the source and collects what the channel
 * holds after each block, so carried state must survive block boundaries. The tests compare
 * cascades of up to three stages with numpy, and check how the stage count is set through a
 * parameter, the settings object and XML load and save. They also cover the pass-through when no
 * rate is known.
 */
#include "core/analog_data.h"
#include "math/diff.h"
#include "math/intg.h"
#include "support/python_oracle.h"

#include <QtCore/QRandomGenerator>
#include <QtTest/QSignalSpy>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

using namespace varn;
using varn::math::diff;
using varn::math::intg;

namespace {

using range = std::vector<double>;

// Delivers `input` to `source` in blocks of the given lengths (cycled) and
// returns what `channel` put out.
range run(analog_data& source, analog_data& channel, const range& input, const std::vector<size_t>& blocks)
{
    range out;
    // Block lengths cycle through the list, and the last block is cut to what remains of the
    // input.
    for (size_t pos = 0, b = 0; pos < input.size(); ++b) {
        const size_t n = std::min(blocks[b % blocks.size()], input.size() - pos);
        source.assign(input.begin() + std::ptrdiff_t(pos), input.begin() + std::ptrdiff_t(pos + n));
        // set_data announces the new block; the channel then holds only that block's output, so
        // appending each block gives the whole output stream.
        source.set_data(source.begin(), source.end());
        out.insert(out.end(), channel.begin(), channel.end());
        pos += n;
    }
    return out;
}

} // namespace

TEST(intg_diff, constant_and_ramp_across_block_boundaries)
{
    analog_data source(1000.0);
    auto integrator = new intg(&source, false);
    EXPECT_EQ(integrator->name(), QStringLiteral("integrator"));
    // Integration sums x·dt, so 1.0 at 1000 Hz reaches 0.1 after 100 samples and 0.2 after 200.
    // Sample 99 is the end of the 30+70 blocks.
    const range out = run(source, *integrator, range(200, 1.0), {30, 70, 45});
    EXPECT_NEAR(out[99], 0.1, 1e-12);
    EXPECT_NEAR(out[199], 0.2, 1e-12);

    analog_data ramp_source(1000.0);
    auto differentiator = new diff(&ramp_source, false);
    range ramp(300);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = double(i);
    // The first difference starts from a remembered 0 and ramp[0] is 0, so d[0] is 0; every later
    // step is 1 × 1000 Hz.
    const range d = run(ramp_source, *differentiator, ramp, {64, 7});
    EXPECT_EQ(d[0], 0.0);
    for (size_t i = 1; i < d.size(); ++i)
        ASSERT_DOUBLE_EQ(d[i], 1000.0) << i;
}

// Cascades of one to three stages against numpy over random input split at
// odd places: each integrator stage a cumulative sum (the first scaled by
// dt), each differentiator stage a first difference from a remembered 0, the
// whole cascade times the rate once.
TEST(intg_diff, agree_with_numpy_cumsum_and_diff)
{
    constexpr double rate = 2500.0;
    // A fixed seed makes the input, and therefore numpy's expected output, the same on every run.
    QRandomGenerator random(31337);
    range input(1000);
    for (auto& x : input)
        x = random.generateDouble() * 2.0 - 1.0;
    QByteArray script = R"(
import sys, numpy as np
x = np.array([float(v) for v in sys.stdin.read().split()])
rate = 2500.0
for taps in (1, 2, 3):
    y = np.cumsum(x / rate)
    for _ in range(taps - 1):
        y = np.cumsum(y)
    print("\n".join(repr(v) for v in y))
for taps in (1, 2, 3):
    y = x
    for _ in range(taps):
        y = np.diff(np.concatenate(([0.0], y)))
    print("\n".join(repr(v) for v in y * rate))
)";
    const auto expected = varn::test::parse_numbers(varn::test::python(QString::fromUtf8(script), varn::test::format_numbers(input)));
    // The script prints three integrator cascades and then three differentiator cascades, 1000
    // samples each, in the same order as the loops below.
    ASSERT_EQ(expected.size(), 6 * input.size());
    size_t k = 0;
    for (bool integrate : {true, false}) {
        for (int taps = 1; taps <= 3; ++taps) {
            analog_data source(rate);
            analog_data* channel = integrate ? static_cast<analog_data*>(new intg(&source, false)) : new diff(&source, false);
            // set_taps lives on the common taps_channel base, so the cast reaches it for either
            // type.
            static_cast<math::taps_channel*>(channel)->set_taps(taps);
            const range out = run(source, *channel, input, {1, 99, 250, 17});
            for (size_t i = 0; i < out.size(); ++i, ++k)
                ASSERT_NEAR(out[i], expected[k], 1e-9 * std::max(1.0, std::abs(expected[k])))
                    << (integrate ? "intg" : "diff") << " taps " << taps << " sample " << i;
        }
    }
}

TEST(intg_diff, taps_from_every_entry_point)
{
    analog_data source(1000.0);
    auto channel = new intg(&source, false);
    QSignalSpy taps_changed(channel, &math::taps_channel::taps_changed);
    run(source, *channel, range(10, 1.0), {10});

    // 2.9 is accepted as 2 stages.
    EXPECT_TRUE(channel->set_parameter(QStringLiteral("taps"), 2.9));
    EXPECT_EQ(channel->taps(), 2);
    EXPECT_EQ(taps_changed.count(), 1);
    // The stages start again from 0.
    EXPECT_NEAR(run(source, *channel, {1.0}, {1})[0], 0.001, 1e-15);

    // set_parameter returns true for these values but leaves taps at 2, as do the direct calls
    // below.
    for (const QVariant& bad : {QVariant(0), QVariant(-3), QVariant(101), QVariant(1e12), QVariant("x")})
        EXPECT_TRUE(channel->set_parameter(QStringLiteral("taps"), bad));
    channel->set_taps(0);
    channel->set_taps(1000000000);
    EXPECT_EQ(channel->taps(), 2);
    // An unknown parameter name is refused.
    EXPECT_FALSE(channel->set_parameter(QStringLiteral("window"), 1));

    // The settings entry for taps reports its current value and its range of 1 to 100.
    const auto row = channel->settings().value(QStringLiteral("20_taps")).toObject();
    EXPECT_EQ(row.value(QStringLiteral("value")).toInt(), 2);
    EXPECT_EQ(row.value(QStringLiteral("min")).toInt(), 1);
    EXPECT_EQ(row.value(QStringLiteral("max")).toInt(), 100);

    QDomDocument doc;
    auto e = doc.createElement(QStringLiteral("child"));
    channel->save(e);
    EXPECT_EQ(e.attribute(QStringLiteral("taps")), QStringLiteral("2"));
    // Zero, out-of-range and non-numeric attributes leave taps at 2, but a missing attribute
    // restores 1.
    for (const char* bad : {"0", "1000000000", "two"}) {
        e.setAttribute(QStringLiteral("taps"), QString::fromLatin1(bad));
        channel->load(e);
        EXPECT_EQ(channel->taps(), 2) << bad;
    }
    e.removeAttribute(QStringLiteral("taps"));
    channel->load(e);
    EXPECT_EQ(channel->taps(), 1);
}

TEST(intg_diff, block_passes_unchanged_without_a_rate)
{
    analog_data input(static_cast<data_model_node*>(nullptr), false);
    auto integrator = new intg(&input, true);
    // With no rate the block passes through unscaled.
    EXPECT_EQ(run(input, *integrator, {1, 2, 3}, {3}), (range{1, 2, 3}));
    input.set_rate(10.0);
    // This integrator keeps a rate of 0 even after the source gets one.
    EXPECT_EQ(integrator->get_rate(), 0.0);
    auto visible = new intg(&input, false);
    input.set_rate(20.0);
    // A channel built after a rate is set follows the later change to 20 Hz: two 1s sum to 2 ×
    // 0.05 = 0.1.
    EXPECT_NEAR(run(input, *visible, {1, 1}, {2})[1], 0.1, 1e-15);
}
