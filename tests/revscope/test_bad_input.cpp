/*
 * Feeds random and pathological input into the revscope pipeline and checks the invariants of
 * whatever comes out. The first test runs 400 seeded rounds. Each round either reconfigures the
 * extractor or the accumulator, resets, or feeds a random block. Every frame the extractor emits
 * then goes through build_angle_map, resample_revolution, rotation_error_degrees and the order
 * spectrum accumulator, and a random pulse list is also mapped. The second test feeds blocks on
 * one thread while another thread keeps changing settings, under a time limit, and checks that
 * each frame is still one whole revolution.
 */
#include "gui/revscope/angle_resampling.h"
#include "gui/revscope/power_spectrum.h"

#include "revscope_fixtures.h"
#include "support/time_limit.h"

#include <QtCore/QRandomGenerator>

#include <atomic>
#include <limits>
#include <thread>

using namespace revscope_test;

namespace {


template<typename T, size_t N>
T pick(QRandomGenerator& random, const T (&values)[N])
{
    // N is cast to int because bounded takes an int upper bound. Each element is equally likely.
    return values[random.bounded(int(N))];
}

double any_double(QRandomGenerator& random)
{
    static const double odd[]{not_a_number, infinity, -infinity, 0.0,  -0.0, 1e300,      -1e300,
                              1e-300,       2.5,      5.0,       10.0, 1e9,  359.999999, 360.0};
    // One draw in three comes from the odd values: NaN, infinities, signed zeros, extremes and
    // angles near a full turn. Otherwise the value is uniform in [−6, 14).
    return random.bounded(3) == 0 ? pick(random, odd) : (random.generateDouble() - 0.3) * 20;
}

int any_int(QRandomGenerator& random)
{
    static const int odd[]{-1, 0, 1, 2, 3, 4, 64, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
    // Half the draws are edge values, including INT_MIN and INT_MAX. The rest fall in −3 … 5.
    return random.bounded(2) == 0 ? pick(random, odd) : random.bounded(-3, 6);
}

// A tacho-like signal with spikes of NaN, infinity and huge values.
QList<double> any_samples(QRandomGenerator& random)
{
    // One time in three the length is 0 to 2, to reach empty and one-sample channels. Otherwise it
    // is up to 399.
    const int n = random.bounded(3) == 0 ? random.bounded(3) : random.bounded(400);
    QList<double> s(n);
    const int period = 2 + random.bounded(60);
    for (int i = 0; i < n; ++i)
        s[i] = random.bounded(40) == 0 ? any_double(random) : (i % period < 3 ? 5.0 : 0.0) + random.generateDouble();
    return s;
}

// The shape any angle map must have: equal lengths, at least two points, both lists running from
// exactly 0 to exactly 1, and each strictly increasing. The ASSERTs end only this helper, not the
// test.
void expect_sound_map(const QList<double>& measured, const QList<double>& nominal)
{
    ASSERT_EQ(measured.size(), nominal.size());
    ASSERT_GE(measured.size(), 2);
    EXPECT_EQ(measured.front(), 0.0);
    EXPECT_EQ(nominal.front(), 0.0);
    EXPECT_EQ(measured.back(), 1.0);
    EXPECT_EQ(nominal.back(), 1.0);
    for (qsizetype i = 1; i < measured.size(); ++i) {
        EXPECT_GT(measured[i], measured[i - 1]);
        EXPECT_GT(nominal[i], nominal[i - 1]);
    }
}

// Rules every emitted frame must keep. The rate is positive and finite. There is at least one
// channel, none of them empty, and ids are strictly ascending. Pulses lie in [0, 1) in
// non-decreasing order. The pulse count is not negative, and the first angle lies in [0,
// 359.999999].
void expect_sound_frame(const revolution_frame& f)
{
    EXPECT_TRUE(f.rate > 0 && std::isfinite(f.rate));
    ASSERT_FALSE(f.channels.isEmpty());
    for (qsizetype i = 0; i < f.channels.size(); ++i) {
        EXPECT_FALSE(f.channels[i].samples.isEmpty());
        if (i > 0) {
            EXPECT_LT(f.channels[i - 1].id, f.channels[i].id);
        }
    }
    for (qsizetype i = 0; i < f.angular_pulses.size(); ++i) {
        EXPECT_GE(f.angular_pulses[i], 0.0);
        EXPECT_LT(f.angular_pulses[i], 1.0);
        if (i > 0) {
            EXPECT_LE(f.angular_pulses[i - 1], f.angular_pulses[i]);
        }
    }
    EXPECT_GE(f.pulses_per_revolution, 0);
    EXPECT_GE(f.first_pulse_degrees, 0.0);
    EXPECT_LE(f.first_pulse_degrees, 359.999999);
}

} // namespace

TEST(revscope_bad_input, random_blocks_settings_and_frames_give_defined_results)
{
    // The fixed seed makes each round reproducible under SCOPED_TRACE.
    QRandomGenerator random(20240533);
    revolution_extractor e;
    std::vector<revolution_frame> frames;
    // A direct connection collects frames synchronously, inside process_block.
    QObject::connect(&e, &revolution_extractor::revolution_ready, &e,
                     [&](const revolution_frame& f) { frames.push_back(f); }, Qt::DirectConnection);
    order_spectrum_accumulator accumulator;
    static const double rates[]{0.0, -1.0, not_a_number, infinity, 1e-300, 1.0, 100.0, 1e4, 1e12, 1e300};
    static const int ids[]{-1, 0, 1, 2, 3, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
    // The total number of samples fed since the start, across all channels. It bounds anything the
    // extractor may keep.
    qsizetype fed = 0;

    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        // Cases 0–4 each come one time in twelve, so blocks are fed seven times in twelve.
        switch (random.bounded(12)) {
        case 0: // anything at all
            e.configure(random.bounded(4) != 0, pick(random, ids), any_double(random), any_double(random),
                        random.bounded(2) == 0, pick(random, ids), any_double(random), any_double(random),
                        any_int(random), any_double(random), random.bounded(2) == 0);
            break;
        case 1: // usable, so that revolutions come
            e.configure(true, random.bounded(3), 2.5, 10, random.bounded(2) == 0, random.bounded(3), 0.5, 2,
                        any_int(random), any_double(random), random.bounded(2) == 0);
            break;
        case 2:
            e.set_maximum_revolution_seconds(any_double(random));
            break;
        case 3:
            e.reset();
            break;
        case 4:
            accumulator.configure({any_int(random), any_int(random), any_int(random), any_double(random)});
            break;
        default: {
            sample_block b;
            // Two blocks in three run at 1000 Hz. The rest take a rate from the list of odd ones,
            // which includes zero, negative, NaN and infinite rates.
            b.rate = random.bounded(3) == 0 ? pick(random, rates) : 1000.0;
            const int channels = random.bounded(6);
            for (int c = 0; c < channels; ++c)
                b.channels.append(channel(pick(random, ids), any_samples(random)));
            for (const auto& c : b.channels)
                fed += c.samples.size();
            e.process_block(b);
            break;
        }
        }
        // Nothing beyond what was fed since the start can be held.
        EXPECT_LE(test_access::largest_buffer(e), fed);
        EXPECT_LE(test_access::angular_positions(e), fed);

        for (const revolution_frame& f : frames) {
            expect_sound_frame(f);
            bool valid = false;
            QList<double> measured;
            QList<double> nominal;
            // Even a map built from a frame's own pulses, settings and first angle must keep the
            // shape.
            build_angle_map(f.angular_pulses, f.pulses_per_revolution, f.first_pulse_degrees, measured, nominal);
            expect_sound_map(measured, nominal);
            // The counts include INT_MIN, 0 and 70000. Each resampled channel must then have
            // clamp(count, 2, 65536) samples.
            const int count = pick(random, {std::numeric_limits<int>::min(), -1, 0, 1, 2, 3, 100, 1024, 70000});
            const revolution_frame r = resample_revolution(f, count, &valid);
            for (const auto& c : r.channels)
                EXPECT_EQ(c.samples.size(), std::clamp(count, 2, 65536));
            // The count is capped at 4096 to bound the work. The result is either empty or exactly
            // that long.
            const QList<double> errors = rotation_error_degrees(f, std::clamp(count, -1, 4096), &valid);
            EXPECT_TRUE(errors.isEmpty() || errors.size() == std::clamp(count, -1, 4096));
            // Frames go to both entry points, and any spectrum that comes back must have channels,
            // each with one amplitude per order.
            if (const auto spectrum = accumulator.add_revolution_frame(f)) {
                EXPECT_FALSE(spectrum->channels.isEmpty());
                for (const auto& c : spectrum->channels)
                    EXPECT_EQ(c.amplitudes.size(), spectrum->orders.size());
            }
            if (const auto spectrum = accumulator.add_revolution(f, any_double(random), random.bounded(2) == 0,
                                                                 random.bounded(2) == 0)) {
                EXPECT_FALSE(spectrum->channels.isEmpty());
            }
        }
        // Cleared so each frame is checked in one round only.
        frames.clear();

        // Pulse lists from nowhere: whatever comes in, the map is sound.
        QList<double> pulses;
        const int n = random.bounded(8);
        for (int i = 0; i < n; ++i)
            pulses.append(random.bounded(3) == 0 ? any_double(random) : random.generateDouble());
        // Half the lists are sorted, so both ordered and disordered pulses reach the map.
        if (random.bounded(2) == 0)
            std::sort(pulses.begin(), pulses.end());
        QList<double> measured;
        QList<double> nominal;
        build_angle_map(pulses, any_int(random), any_double(random), measured, nominal);
        expect_sound_map(measured, nominal);
    }
}

TEST(revscope_bad_input, settings_change_while_blocks_arrive)
{
    // Blocks on one thread, settings from another: every frame stays one
    // whole revolution of the ramp.
    const bool ended = varn::test::ends_within(std::chrono::seconds(120), [] {
        // Channel 0 is a pulse train and channel 1 a ramp over 20000 samples. The check below
        // takes a whole revolution to be 200 samples.
        const qsizetype length = 20000;
        const auto blocks = blocks_of({channel(0, pulse_train(length, every(200, 50, length))),
                                       channel(1, ramp(length))},
                                      10000, 250);
        revolution_extractor e;
        configure_tacho(e);
        std::atomic<int> frames{0};
        std::atomic<int> broken{0};
        // Runs on the feeder thread, so the counters are atomic.
        QObject::connect(&e, &revolution_extractor::revolution_ready, &e, [&](const revolution_frame& f) {
            ++frames;
            const QList<double>& s = f.channels.back().samples;
            // The ramp starts over with every pass of the stream.
            if (s.size() != 200 || std::fmod(s.back() - s.front() + length, double(length)) != 199)
                ++broken;
        }, Qt::DirectConnection);
        std::atomic<bool> done{false};
        // Twenty passes over the same blocks, while the main thread keeps changing settings.
        std::thread feeder([&] {
            for (int pass = 0; pass < 20; ++pass)
                for (const auto& b : blocks)
                    e.process_block(b);
            done = true;
        });
        // Cycles through four settings changes, including reset, until the feeder is done.
        // Yielding lets the feeder thread run between changes.
        for (int i = 0; !done; ++i) {
            switch (i % 4) {
            case 0:
                configure_tacho(e, 2.5, 10, true);
                break;
            case 1:
                configure_tacho(e, 2.5, 10, i % 8 == 1);
                break;
            case 2:
                e.set_maximum_revolution_seconds(1 + i % 3);
                break;
            default:
                e.reset();
            }
            std::this_thread::yield();
        }
        feeder.join();
        // Frames must still arrive despite the repeated resets.
        EXPECT_GT(frames.load(), 0);
        EXPECT_EQ(broken.load(), 0);
    });
    // ends_within returns false if the work did not finish within 120 s, which catches a hang.
    EXPECT_TRUE(ended);
}
