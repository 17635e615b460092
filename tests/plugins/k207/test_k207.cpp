/*
 * Tests the "k207" plug-in ADC against a PulseAudio daemon that is driven through pactl. Each test
 * loads the plug-in through plugin_device, starts a capture on an input named by a string, and
 * checks the channels, rate, status changes and delivered samples. plug_k207 unloads or reloads
 * the sine source that appears as the mono K207 line-in. stereo_k207 swaps that source for a
 * two-channel remapped null-sink monitor while it lives, and line_in_restorer brings the line-in
 * back after a test. Spectral checks go to a Python oracle that uses numpy, and every test first
 * skips when the daemon can't be used.
 */
#include "harness/plugin_device.h"
#include "pulse_daemon.h"

#include "hw/adc.h"
#include "hw/audio_input_device.h"

#include "core/analog_data.h"
#include "core/device.h"

#include "support/python_oracle.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <QtMultimedia/QAudioDevice>
#include <QtMultimedia/QMediaDevices>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace varn;
using namespace varn::test;

namespace {

// The plug-in type that every plugin_device here loads; the tests also expect the ADC to report it
// from type().
const QString type = QStringLiteral("k207");

#if defined(__SANITIZE_THREAD__)
// Under the thread sanitizer every daemon test is skipped without checking the daemon.
#define REQUIRE_DAEMON() GTEST_SKIP() << "libpulse hands data over out of the thread sanitizer's sight"
#else
// Expands to an if with no else, so it must stand alone as a statement; GTEST_SKIP returns from
// the test body.
#define REQUIRE_DAEMON()                                                                                              \
    if (!pulse_daemon::get().ok())                                                                                    \
    GTEST_SKIP() << "no PulseAudio daemon: " << pulse_daemon::get().reason().toStdString()
#endif

// Runs pactl against the test daemon's server and returns its standard output. A timeout or a
// non-zero exit records a non-fatal failure that shows stderr, and the output is still returned.
QString pactl(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), QStringList{QStringLiteral("--server=") + pulse_daemon::get().server()} + args);
    EXPECT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// Matches the description that plug_k207 sets when it loads the source; with no match it returns a
// null device, which callers test with isNull.
QAudioDevice k207_input()
{
    for (const auto& input : QMediaDevices::audioInputs())
        if (input.description() == QLatin1String("K207_line_in"))
            return input;
    return {};
}

// Takes the daemon's K207 line-in away or brings it back, and waits until
// the process's device list shows it.
void plug_k207(bool present)
{
    // Loading makes a 48 kHz sine source at the daemon's sine frequency, carrying the description
    // that k207_input looks for.
    if (present) {
        pactl({"load-module", "module-sine-source", "rate=48000",
               QStringLiteral("source_name=") + pulse_daemon::k207_source,
               QStringLiteral("frequency=%1").arg(pulse_daemon::sine_freq),
               "source_properties=device.description=K207_line_in"});
    } else {
        // Unloading finds every module whose arguments name the K207 source in the tab-separated
        // short listing, and unloads it by its first field, the module index.
        for (const auto& line : pactl({"list", "short", "modules"}).split(QLatin1Char('\n')))
            if (line.contains(QStringLiteral("source_name=") + pulse_daemon::k207_source))
                pactl({"unload-module", line.section(QLatin1Char('\t'), 0, 0)});
    }
    // Polls until presence matches: isNull() != present holds when the input is wanted and found,
    // or unwanted and gone.
    ASSERT_TRUE(plugin_device::wait_until([&] { return k207_input().isNull() != present; }));
}

// Brings the line-in back whatever a test did to it.
struct line_in_restorer
{
    ~line_in_restorer()
    {
        // Reloads only when the input is missing, so a test that already brought it back doesn't
        // get a second source loaded.
        if (k207_input().isNull())
            plug_k207(true);
    }
};

// A two-channel K207 input instead of the mono line-in while it lives: the
// monitor of a null sink described as one.
struct stereo_k207
{
    stereo_k207()
    {
        // The mono line-in goes first, so k207_input finds nothing while the stereo input lives.
        plug_k207(false);
        // The null sink supplies a two-channel monitor, and the remap source on top of it carries
        // the K207_stereo description.
        pactl({"load-module", "module-null-sink", "sink_name=varn_k207_null", "channels=2"});
        pactl({"load-module", "module-remap-source", "master=varn_k207_null.monitor", "source_name=varn_k207_stereo",
               "channels=2", "source_properties=device.description=K207_stereo"});
        EXPECT_TRUE(plugin_device::wait_until([] {
            for (const auto& input : QMediaDevices::audioInputs())
                if (input.description().contains(QLatin1String("K207_stereo")))
                    return true;
            return false;
        }));
    }
    ~stereo_k207()
    {
        // The remapped source first: it goes with its master otherwise.
        for (const char* name : {"source_name=varn_k207_stereo", "sink_name=varn_k207_null"})
            for (const auto& line : pactl({"list", "short", "modules"}).split(QLatin1Char('\n')))
                if (line.contains(QLatin1String(name)))
                    pactl({"unload-module", line.section(QLatin1Char('\t'), 0, 0)});
        // The mono line-in comes back only once both stereo modules are unloaded.
        plug_k207(true);
    }
};

int streams_open()
{
    // One line of the short listing per source output, empty lines skipped: the number of capture
    // streams the daemon holds open.
    return int(pactl({"list", "short", "source-outputs"}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
}

// The frequency of the largest spectral peak of `x`.
double peak_frequency(const std::vector<double>& x, double rate)
{
    // The rate goes first, so the script can turn a bin index into hertz.
    std::vector<double> in{rate};
    in.insert(in.end(), x.begin(), x.end());
    // The script removes the mean, applies a Hann window and takes the largest bin of the real FFT
    // times rate / length. For example, 48000 samples at 48 kHz give bins 1 Hz wide.
    const auto r = parse_numbers(python(R"(
import sys, numpy as np
d = np.array(sys.stdin.read().split(), dtype=float)
x = d[1:] - d[1:].mean()
print(np.argmax(np.abs(np.fft.rfft(x * np.hanning(len(x))))) * d[0] / len(x))
)",
                                        format_numbers(in)));
    // An empty reply from the oracle gives 0 Hz, which then fails the caller's frequency check.
    return r.empty() ? 0.0 : r.front();
}

} // namespace

// Captures the mono line-in at 48 kHz with one configured channel, then checks the node's naming
// and scale, the sine's frequency, and the amplitude bounds.
TEST(k207_device, captures_every_channel_of_the_k207_line_in)
{
    REQUIRE_DAEMON();
    const QAudioDevice input = k207_input();
    ASSERT_FALSE(input.isNull());
    plugin_device d(type);
    ASSERT_NE(d.adc(), nullptr);
    EXPECT_EQ(d.adc()->type(), type);
    // No channel exists before a start; the start creates them.
    EXPECT_EQ(d.node()->count_ai(), 0);
    // At sensitivity 1 a channel shows the input's value times its scale.
    d.adc()->set_config(QJsonArray{QJsonObject{{"portNumber", 0}, {"sensitivity", 1.0}}});
    ASSERT_TRUE(d.adc()->start(QStringLiteral("line"), 48000.0));
    EXPECT_EQ(d.status(), device::status_ok);
    // The node is named after the type, with the string passed to start in brackets.
    EXPECT_EQ(d.node()->name(), QStringLiteral("k207[line]"));
    EXPECT_EQ(d.node()->rate(), 48000.0);
    // PulseAudio offers 32 channels on every input, more than the audio
    // backend can lay out: the line-in's own one is taken.
    EXPECT_EQ(input.maximumChannelCount(), 32);
    // One channel, even though the input reports 32.
    ASSERT_EQ(d.node()->count_ai(), 1);
    EXPECT_EQ(d.node()->ai(0)->name(), QStringLiteral("intput 0"));
    EXPECT_EQ(d.node()->ai(0)->scale(), 5.0);
    // The server's first piece comes after about two seconds.
    ASSERT_TRUE(d.wait_for_frames(24000, 15000)) << d.frames();
    const auto samples = d.samples();
    d.adc()->stop();
    EXPECT_EQ(d.status(), device::status_idle);
    // Only channel 0 is checked: its peak must lie within 5 Hz of the sine, and its largest
    // magnitude must be above 0.1 and no more than the scale of 5.
    const auto& first = samples.front();
    EXPECT_NEAR(peak_frequency(first, 48000.0), pulse_daemon::sine_freq, 5.0);
    const double largest = std::abs(*std::max_element(first.begin(), first.end(),
                                                      [](double a, double b) { return std::abs(a) < std::abs(b); }));
    EXPECT_GT(largest, 0.1);
    EXPECT_LE(largest, 5.0);
}

TEST(k207_device, a_two_channel_input_gives_two_channels_of_full_scale_5)
{
    REQUIRE_DAEMON();
    // Without any set_config the stereo input still yields two channels, named by index and scaled
    // to 5.
    stereo_k207 stereo;
    plugin_device d(type);
    ASSERT_TRUE(d.adc()->start(QStringLiteral("2"), 48000.0));
    EXPECT_EQ(d.status(), device::status_ok);
    ASSERT_EQ(d.node()->count_ai(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(d.node()->ai(std::size_t(i))->name(), QStringLiteral("intput %1").arg(i));
        EXPECT_EQ(d.node()->ai(std::size_t(i))->scale(), 5.0);
    }
    // 4800 frames is a tenth of a second at 48 kHz.
    EXPECT_TRUE(d.wait_for_frames(4800, 15000));
}

TEST(k207_device, a_rate_above_the_inputs_range_runs_at_its_maximum)
{
    REQUIRE_DAEMON();
    const QAudioDevice input = k207_input();
    ASSERT_FALSE(input.isNull());
    plugin_device d(type);
    // Asks for 8 kHz above the input's maximum; the node and the ADC both report the maximum
    // instead.
    ASSERT_TRUE(d.adc()->start(QStringLiteral("line"), double(input.maximumSampleRate()) + 8000.0));
    EXPECT_EQ(d.node()->rate(), double(input.maximumSampleRate()));
    EXPECT_EQ(d.adc()->rate(), double(input.maximumSampleRate()));
    EXPECT_TRUE(d.wait_for_frames(1, 15000));
}

TEST(k207_device, a_lap_of_the_sink_is_reported_once_and_keeps_the_frames_whole)
{
    REQUIRE_DAEMON();
    stereo_k207 stereo;
    plugin_device d(type);
    d.adc()->set_config(QJsonArray{QJsonObject{{"portNumber", 0}, {"sensitivity", 1.0}},
                                   QJsonObject{{"portNumber", 1}, {"sensitivity", 1.0}}});
    ASSERT_TRUE(d.adc()->start(QStringLiteral("line"), 8000.0));
    // The ADC's audio_input_device child is its sink; writing to it puts frames among the captured
    // ones.
    auto sink = d.adc()->findChild<hw::audio_input_device*>();
    ASSERT_NE(sink, nullptr);
    const int channels = d.node()->count_ai();
    ASSERT_GE(channels, 2);
    // Frames of our own among the line-in's: channel 0 counts them, every
    // other channel c holds 10 + c, out of the sine's reach.
    float counter = 0.0f;
    // Frames are interleaved floats: channel 0 holds the counter, and each further channel holds
    // its marker.
    const auto write_frames = [&](int frames) {
        std::vector<float> block;
        for (int f = 0; f < frames; ++f) {
            block.push_back(counter++);
            for (int c = 1; c < channels; ++c)
                block.push_back(10.0f + float(c));
        }
        sink->write(reinterpret_cast<const char*>(block.data()), qint64(block.size() * sizeof(float)));
    };
    // Five blocks of 400 frames, each 50 ms at 8 kHz, are written 50 ms apart; nothing may be
    // lost, as checked next.
    for (int i = 0; i < 5; ++i) {
        write_frames(400);
        // A predicate that never holds turns wait_until into a 50 ms wait that keeps events
        // flowing.
        plugin_device::wait_until([] { return false; }, 50);
    }
    EXPECT_EQ(d.lost_buffers(), 0);
    // More than the sink's second between two passes.
    write_frames(12000);
    // counter is already one past the last frame written.
    const float last = counter - 1.0f;
    // Done once channel 1 shows 55 (marker 11 times scale 5) and channel 0 holds the last counter
    // times 5.
    ASSERT_TRUE(d.wait_until([&] {
        const auto s = d.samples();
        return !s.empty() && std::find(s[1].begin(), s[1].end(), 55.0) != s[1].end() &&
               std::find(s[0].begin(), s[0].end(), double(last) * 5.0) != s[0].end();
    }));
    d.adc()->stop();
    // The lap counts once as a lost buffer and once as a discontinuity.
    EXPECT_EQ(d.lost_buffers(), 1);
    EXPECT_EQ(d.discontinuities(), 1);

    const auto s = d.samples();
    std::vector<double> ours;
    // Our frames are those whose channel 1 reads 55. Every further channel must hold its own
    // marker, showing the lap tore no frame, and channel 0 divided by the scale gives back the
    // counter.
    for (std::size_t i = 0; i < s[1].size(); ++i) {
        if (s[1][i] != 55.0)
            continue;
        for (int c = 2; c < channels; ++c)
            ASSERT_EQ(s[std::size_t(c)][i], (10.0 + c) * 5.0) << "frame " << i << " channel " << c;
        ours.push_back(s[0][i] / 5.0);
    }
    // Counted on in order, with one gap: the frames the lap dropped.
    int gaps = 0;
    // The counter must rise strictly; any step other than 1 counts as a gap. For example, 1999,
    // 2000, 3200 gives one gap.
    for (std::size_t i = 1; i < ours.size(); ++i) {
        ASSERT_GT(ours[i], ours[i - 1]);
        gaps += ours[i] != ours[i - 1] + 1.0;
    }
    EXPECT_EQ(gaps, 1);
    // The last frame written must arrive, so the loss falls before it.
    EXPECT_EQ(ours.back(), double(last));
}

TEST(k207_device, looks_for_the_input_until_it_appears_and_a_stop_ends_the_search)
{
    REQUIRE_DAEMON();
    line_in_restorer restore;
    plug_k207(false);
    plugin_device d(type);
    // The ADC's QTimer child drives the search; it should fire every 100 ms.
    auto timer = d.adc()->findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 100);
    QSignalSpy retries(timer, &QTimer::timeout);

    // With no input, start returns false but leaves the status at init rather than error, and
    // records no error.
    EXPECT_FALSE(d.adc()->start(QStringLiteral("line"), 48000.0));
    EXPECT_EQ(d.status(), device::status_init);
    // Three timeouts show the search keeps going without another start.
    EXPECT_TRUE(d.wait_until([&] { return retries.count() >= 3; }));
    EXPECT_EQ(d.status(), device::status_init);
    EXPECT_TRUE(d.errors().empty());
    EXPECT_EQ(d.node()->count_ai(), 0);

    // Once the input is back, a retry succeeds on its own.
    plug_k207(true);
    ASSERT_TRUE(d.wait_for_status(device::status_ok));
    EXPECT_EQ(d.node()->name(), QStringLiteral("k207[line]"));
    EXPECT_GT(d.node()->count_ai(), 0);

    // Searching again, then stopped by the user: the search ends with it.
    plug_k207(false);
    // After a stop and another failed start, the second stop must end the search: with the input
    // back, the status stays off ok for a full second.
    d.adc()->stop();
    EXPECT_FALSE(d.adc()->start(QStringLiteral("line"), 48000.0));
    d.adc()->stop();
    plug_k207(true);
    EXPECT_FALSE(d.wait_until([&] { return d.status() == device::status_ok; }, 1000));
}

TEST(k207_device, an_idle_input_is_stopped_and_looked_for_again)
{
    REQUIRE_DAEMON();
    plugin_device d(type);
    ASSERT_TRUE(d.adc()->start(QStringLiteral("line"), 48000.0));
    // set_state is reached by name through the meta-object system; invokeMethod returns false if
    // no such invokable exists. The idle state stops the capture and starts a new search that
    // recovers.
    ASSERT_TRUE(QMetaObject::invokeMethod(d.adc(), "set_state", Q_ARG(QAudio::State, QAudio::IdleState)));
    EXPECT_EQ(d.status(), device::status_idle);
    ASSERT_TRUE(d.wait_for_status(device::status_ok));
    ASSERT_TRUE(d.wait_for_frames(4800, 15000));
    // Other states leave it running.
    ASSERT_TRUE(QMetaObject::invokeMethod(d.adc(), "set_state", Q_ARG(QAudio::State, QAudio::StoppedState)));
    EXPECT_EQ(d.status(), device::status_ok);
}

TEST(k207_device, start_and_stop_cycles_leave_no_stream_open)
{
    REQUIRE_DAEMON();
    // Counts the daemon's streams before any start, so streams left by earlier tests don't count
    // against this one.
    const int before = streams_open();
    {
        plugin_device d(type);
        for (int i = 0; i < 50; ++i) {
            ASSERT_TRUE(d.adc()->start(QStringLiteral("line"), 48000.0));
            // A start while running stops the running capture first.
            if (i % 2) {
                // On every odd lap a second start at 44.1 kHz lands while the capture is running.
                ASSERT_TRUE(d.adc()->start(QStringLiteral("line"), 44100.0));
            }
            d.adc()->stop();
            EXPECT_EQ(d.status(), device::status_idle);
        }
    }
    // Polled after the device is gone: the 50 cycles and the destruction must leave the daemon's
    // stream count as before.
    EXPECT_TRUE(plugin_device::wait_until([&] { return streams_open() == before; })) << streams_open();
}
