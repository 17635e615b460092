/*
 * Tests for a software generator device whose analog inputs produce ampl × sin(phase + 2π × freq ×
 * t), with t counted from sample 0 of each start. The samples reach the device in blocks. They
 * also cover the device's settings rows, the enable switch, refused input parameters, an input's
 * save and load through a DOM element, and many start, stop and reconfigure cycles ending in
 * destruction. start_generator sets the channel count before start, because the config decides how
 * many inputs the started device has.
 */
#include "hw/generator.h"
#include "hw/generator_analog_input.h"
#include "hw_fixtures.h"

#include "core/device.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonObject>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace varn;
using namespace varn::test;
using varn::hw::generator;
using varn::hw::generator_analog_input;

namespace {

void start_generator(generator& gen, int channels, double rate)
{
    gen.set_config(QJsonObject{{QStringLiteral("channels"), channels}});
    // ASSERT here only returns from this helper, so callers still continue after a failed start.
    ASSERT_TRUE(gen.start(QStringLiteral("g"), rate));
}

} // namespace

TEST(generator, every_sample_is_the_sine_of_its_index_across_blocks)
{
    generator gen;
    start_generator(gen, 3, 1000.0);
    auto dev = gen.varn_device();
    ASSERT_EQ(dev->count_ai(), 3);
    EXPECT_EQ(dev->name(), QStringLiteral("generator[g]"));
    EXPECT_EQ(dev->status_(), device::status_ok);
    struct params
    {
        double freq, ampl, phase;
    };
    // A phase of 359° sits just below a full turn.
    const std::vector<params> p{{100.0, 1.0, 0.0}, {37.5, 2.5, 90.0}, {0.25, 0.1, 359.0}};
    for (int i = 0; i < 3; ++i) {
        auto in = qobject_cast<generator_analog_input*>(gen.ai(i));
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(in->name(), QStringLiteral("intput %1").arg(i));
        in->set_freq(p[size_t(i)].freq);
        in->set_ampl(p[size_t(i)].ampl);
        in->set_phase(p[size_t(i)].phase);
    }
    // Parameters take effect from the next pass; restart so the recording
    // begins at sample 0 with them.
    gen.stop();
    block_recorder rec(dev);
    gen.start(QStringLiteral("g"), 1000.0);
    // 450 frames at 1000 Hz span at least four 100-frame blocks.
    ASSERT_TRUE(wait_until([&] { return rec.frames() >= 450; }));
    gen.stop();

    std::lock_guard lock(rec.mutex);
    EXPECT_GE(rec.announcements, 4);
    // Each announcement records one block size.
    EXPECT_EQ(size_t(rec.announcements), rec.block_sizes.size());
    EXPECT_TRUE(rec.all_updated) << "every announcement comes with all channels of the block";
    for (size_t b = 0; b < rec.block_sizes.size(); ++b)
        EXPECT_EQ(rec.block_sizes[b], 100u) << "block " << b;
    for (int i = 0; i < 3; ++i) {
        const auto& s = rec.samples[size_t(i)];
        for (size_t k = 0; k < s.size(); ++k) {
            const double t = double(k) * (1.0 / 1000.0);
            const double expected = p[size_t(i)].ampl *
                                    std::sin(p[size_t(i)].phase / 180.0 * std::numbers::pi +
                                             t * 6.283185307179586 * p[size_t(i)].freq);
            ASSERT_NEAR(s[k], expected, 1e-12) << "input " << i << " sample " << k;
        }
    }
    // sin(2π × 100 × 0.001) = sin(0.2π) ≈ 0.5878 for the 100 Hz, amplitude 1 input.
    EXPECT_NEAR(rec.samples[0][1], 0.5878, 1e-4);
    // sin(90°) = 1, times amplitude 2.5.
    EXPECT_NEAR(rec.samples[1][0], 2.5, 1e-12) << "phase 90 starts at the amplitude";
}

TEST(generator, settings_enable_and_refused_values)
{
    generator gen;
    start_generator(gen, 1, 1000.0);
    QJsonObject s;
    gen.get_settings(s);
    EXPECT_EQ(s.keys(), (QStringList{QStringLiteral("00_name"), QStringLiteral("01_rate"), QStringLiteral("03_data_block"),
                                     QStringLiteral("10_enable")}));
    // The rate is shown with two decimals.
    EXPECT_EQ(s[QStringLiteral("01_rate")].toObject()[QStringLiteral("value")].toString(), QStringLiteral("1000.00"));
    EXPECT_TRUE(gen.varn_device()->set_parameter(QStringLiteral("enable"), false));
    s = QJsonObject();
    gen.get_settings(s);
    EXPECT_FALSE(s[QStringLiteral("10_enable")].toObject()[QStringLiteral("value")].toBool());

    // Started again while disabled: the ring begins empty, and nothing may
    // come until the generator is enabled.
    ASSERT_TRUE(gen.start(QStringLiteral("g"), 1000.0));
    block_recorder rec(gen.varn_device());
    // The 250 ms disabled must not be made up later as a burst.
    QThread::msleep(250);
    EXPECT_EQ(rec.frames(), 0u) << "a disabled generator produces nothing";
    QElapsedTimer enabled;
    enabled.start();
    EXPECT_TRUE(gen.varn_device()->set_parameter(QStringLiteral("enable"), true));
    ASSERT_TRUE(wait_until([&] { return rec.frames() >= 100; }));
    gen.stop();
    // However the scheduler ran it, the generator produced at most the time
    // it was enabled (a frame a millisecond, half a frame of rounding a pass,
    // a pass at most every 100 ms) plus the one poll of its disabled loop
    // before that (10 ms; up to 100 on a loaded machine). The 250 ms spent
    // disabled would add a whole pass of max_pass_ms.
    const double ms = double(enabled.elapsed());
    const double last_poll = generator::max_pass_ms / 2.0;
    // For example, after 500 ms enabled the bound is 500 frames plus last_poll plus 0.5 × 6 frames
    // of rounding.
    EXPECT_LE(double(rec.frames()), ms + last_poll + 0.5 * (ms / 100.0 + 1.0))
        << "the time spent disabled is not produced afterwards (" << ms << " ms enabled)";

    auto in = qobject_cast<generator_analog_input*>(gen.ai(0));
    QSignalSpy phase(in, &generator_analog_input::phase_changed);
    // All three calls return true, yet the phase stays at 0 with no phase_changed, and the
    // amplitudes of -1 and 0 leave the amplitude at 1.0.
    EXPECT_TRUE(in->set_parameter(QStringLiteral("phase"), 360));
    EXPECT_TRUE(in->set_parameter(QStringLiteral("ampl"), -1));
    EXPECT_TRUE(in->set_parameter(QStringLiteral("ampl"), 0));
    EXPECT_EQ(in->phase(), 0.0);
    EXPECT_EQ(in->ampl(), 1.0);
    EXPECT_EQ(phase.count(), 0);
    const auto rows = in->settings();
    // Rows that a generator input does not offer, though other analog inputs may.
    for (const char* gone : {"20_sensitivity", "21_gain", "26_coupling", "25_iepe", "50_clbr"})
        EXPECT_FALSE(rows.contains(QLatin1String(gone))) << gone;
    for (const char* here : {"22_offset", "23_reference", "24_inverse", "30_signal", "31_freq", "32_phase", "33_ampl"})
        EXPECT_TRUE(rows.contains(QLatin1String(here))) << here;
}

TEST(generator, input_round_trips_through_the_workspace)
{
    generator gen;
    start_generator(gen, 1, 500.0);
    gen.stop();
    auto in = qobject_cast<generator_analog_input*>(gen.ai(0));
    in->set_freq(12.5);
    in->set_ampl(3.0);
    in->set_phase(45.0);
    QDomDocument doc;
    auto e = doc.createElement(QStringLiteral("child"));
    doc.appendChild(e);
    // The parameters are written onto the element, then loaded into an input of a separate
    // generator.
    in->save(e);
    generator other;
    start_generator(other, 1, 500.0);
    other.stop();
    auto copy = qobject_cast<generator_analog_input*>(other.ai(0));
    copy->load(e);
    EXPECT_EQ(copy->freq(), 12.5);
    EXPECT_EQ(copy->ampl(), 3.0);
    EXPECT_EQ(copy->phase(), 45.0);
    e.setAttribute(QStringLiteral("ampl"), QStringLiteral("-2"));
    // A negative amplitude in the element is refused just as set_parameter refuses it.
    copy->load(e);
    EXPECT_EQ(copy->ampl(), 1.0) << "an amplitude the generator refuses is not taken from a file either";
}

TEST(generator, start_stop_cycles_and_destruction_while_running)
{
    // Channel counts 1–4 and rates vary by cycle; every 3rd cycle stops, every 5th restarts and
    // every 7th reconfigures and starts again.
    for (int cycle = 0; cycle < 1000; ++cycle) {
        generator gen;
        start_generator(gen, 1 + cycle % 4, 2000.0 + cycle % 7);
        if (cycle % 3 == 0)
            gen.stop();
        if (cycle % 5 == 0)
            gen.restart();
        if (cycle % 7 == 0) {
            gen.set_config(QJsonObject{{QStringLiteral("channels"), 1 + (cycle + 1) % 4}});
            gen.start(QStringLiteral("again"), 1000.0);
        }
        // After a reconfiguration the device must list as many inputs as the generator has.
        ASSERT_EQ(gen.varn_device()->count_ai(), gen.count_ai());
        // Destroyed while running in most cycles.
    }
}
