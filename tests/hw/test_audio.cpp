/*
 * Tests sound card acquisition. The ring tests write bytes straight into the audio input device
 * and drain them with `get_data`, so they need no server; the generator tests check the sines it
 * plays in each sample format. Capture, device naming, the DAC and XML round trips run against the
 * private PulseAudio daemon. Those tests begin with `REQUIRE_PULSE`, which skips them when the
 * daemon is missing and always under the thread sanitizer. Spectra are measured by a numpy script
 * run through the Python oracle.
 */
#include "hw/analog_input.h"
#include "hw/audio.h"
#include "hw/audio_input_device.h"
#include "hw/audio_output_device.h"
#include "hw_fixtures.h"
#include "pulse_daemon.h"

#include "support/python_oracle.h"

#include <QtCore/QProcess>
#include <QtTest/QSignalSpy>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace varn;
using namespace varn::test;
using varn::hw::audio;
using varn::hw::audio_input_device;
using varn::hw::audio_output_device;

namespace {

#if defined(__SANITIZE_THREAD__)
// libpulse runs threads of its own and hands data over through atomics the
// thread sanitizer does not see; the ring's own threads are tested above.
#define REQUIRE_PULSE() GTEST_SKIP() << "libpulse is not built with the thread sanitizer"
#else
// The first call of `get` starts the daemon, so the first test that needs it pays for the start.
#define REQUIRE_PULSE()                                                                                               \
    if (!pulse_daemon::get().ok())                                                                                    \
    GTEST_SKIP() << "no PulseAudio daemon for the sound card: " << pulse_daemon::get().reason().toStdString()
#endif

// Drains every whole frame the ring holds, appended in order.
std::vector<char> take(audio_input_device& d)
{
    std::vector<char> out;
    d.get_data(std::back_inserter(out));
    return out;
}

// `count` consecutive byte values, starting at `first`.
std::vector<char> bytes(int first, int count)
{
    std::vector<char> v;
    for (int i = 0; i < count; ++i)
        v.push_back(char(first + i));
    return v;
}

// Per channel: the frequency of the largest spectral peak and the largest
// magnitude.
std::vector<std::pair<double, double>> peaks(const std::vector<std::vector<double>>& channels, double rate)
{
    // The script reads the rate, the channel count, then every channel back to back; `np.split`
    // needs the channels to be of equal length.
    std::vector<double> in{rate, double(channels.size())};
    for (const auto& c : channels)
        in.insert(in.end(), c.begin(), c.end());
    // Per channel, the script removes the mean and applies a Hann window. The frequency is the bin
    // of the largest FFT magnitude times rate / length, followed by the largest absolute sample.
    const auto r = parse_numbers(python(R"(
import sys, numpy as np
d = np.array(sys.stdin.read().split(), dtype=float)
rate, n = d[0], int(d[1])
for x in np.split(d[2:], n):
    s = np.abs(np.fft.rfft((x - x.mean()) * np.hanning(len(x))))
    print(np.argmax(s) * rate / len(x))
    print(np.max(np.abs(x)))
)",
                                        format_numbers(in)));
    std::vector<std::pair<double, double>> out;
    // The printed numbers come in pairs, frequency then magnitude, one pair per channel.
    for (size_t i = 0; i + 1 < r.size(); i += 2)
        out.emplace_back(r[i], r[i + 1]);
    return out;
}

QJsonObject settings_of(const audio& a)
{
    QJsonObject s;
    a.get_settings(s);
    return s;
}

double row_value(const QJsonObject& settings, const char* key)
{
    // A row's value as a double, 0 when the row or its value is missing.
    return settings.value(QLatin1String(key)).toObject().value("value").toVariant().toDouble();
}

} // namespace

TEST(audio_input_device, whole_frames_only_and_laps_drop_the_oldest_frames)
{
    // A ring of ten frames of four bytes.
    struct
    {
        const char* what;
        std::vector<std::pair<int, int>> writes; // first byte, count
        std::vector<char> expected;
        int losses;
    } cases[] = {
        {"a partial frame stays until it completes", {{0, 3}}, {}, 0},
        {"the fourth byte completes it", {{0, 3}, {3, 5}}, bytes(0, 8), 0},
        // Exactly one ring unread: all of it, not nothing.
        {"a full ring", {{0, 40}}, bytes(0, 40), 0},
        {"a lap by two frames", {{0, 48}}, bytes(8, 40), 1},
        // The oldest frame half overwritten goes whole.
        {"a lap in the middle of a frame", {{0, 22}, {22, 20}}, bytes(4, 36), 1},
        {"a write of more than the ring", {{0, 100}}, bytes(60, 40), 1},
    };
    // 48 bytes into 40 drop the oldest 8, two frames, so bytes 8 to 47 remain. 42 bytes overwrite
    // 2 bytes of frame 0, which goes whole, leaving frames from byte 4 and a partial frame
    // pending. 100 bytes leave the last 40, from 60 on.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log_capture log;
        audio_input_device d;
        // Opened for writing, since the test plays the producer.
        ASSERT_TRUE(d.open(QIODevice::WriteOnly));
        d.set_buffer(10.0, 4);
        QSignalSpy lost(&d, &audio_input_device::lost_data);
        for (const auto& [first, count] : c.writes) {
            const auto data = bytes(first, count);
            EXPECT_EQ(d.write(data.data(), count), count);
        }
        EXPECT_EQ(take(d), c.expected);
        EXPECT_EQ(lost.count(), c.losses);
        // Each lap also logs one "lost buffer" line.
        EXPECT_EQ(log.lines_matching("lost buffer"), c.losses);
    }
}

// Three frames per write, taken at once. Over seven writes, 84 bytes pass through a 40-byte ring
// and wrap it twice, yet come out unbroken.
TEST(audio_input_device, reading_goes_on_across_the_ring_end)
{
    audio_input_device d;
    ASSERT_TRUE(d.open(QIODevice::WriteOnly));
    d.set_buffer(10.0, 4);
    std::vector<char> all;
    for (int i = 0; i < 7; ++i) {
        const auto data = bytes(i * 12, 12);
        d.write(data.data(), 12);
        const auto got = take(d);
        all.insert(all.end(), got.begin(), got.end());
    }
    EXPECT_EQ(all, bytes(0, 84));
}

TEST(audio_input_device, a_writer_and_a_reader_on_their_own_threads)
{
    // Frame k holds k as four bytes; the writer cuts the stream into pieces
    // of 7 bytes, so frames straddle its writes.
    constexpr uint32_t frames = 200000;
    audio_input_device d;
    ASSERT_TRUE(d.open(QIODevice::WriteOnly));
    d.set_buffer(1000.0, 4);
    std::atomic<int> losses{0};
    QObject::connect(&d, &audio_input_device::lost_data, [&] { ++losses; });
    std::atomic<bool> written{false};
    std::thread writer([&] {
        std::vector<char> stream(size_t(frames) * 4);
        for (uint32_t k = 0; k < frames; ++k)
            std::memcpy(stream.data() + 4 * k, &k, 4);
        for (size_t at = 0; at < stream.size(); at += 7)
            d.write(stream.data() + at, qint64(std::min<size_t>(7, stream.size() - at)));
        written = true;
    });
    std::vector<uint32_t> taken;
    // `last` is read before the take, so once `written` is seen, one more take drains what the
    // writer left.
    for (bool last = false; !last;) {
        last = written.load();
        const auto got = take(d);
        ASSERT_EQ(got.size() % 4, 0u);
        for (size_t i = 0; i < got.size(); i += 4) {
            uint32_t k;
            std::memcpy(&k, got.data() + i, 4);
            taken.push_back(k);
        }
    }
    writer.join();
    // Every frame whole and in order; frames go missing only with a loss
    // reported. A writer that laps the reader before its first read drops
    // the first frames: a gap too.
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(taken.back(), frames - 1);
    // Frames are numbered from 0, so a first frame other than 0 counts as a gap.
    size_t gaps = taken.front() != 0 ? 1 : 0;
    for (size_t i = 1; i < taken.size(); ++i) {
        ASSERT_GT(taken[i], taken[i - 1]) << i;
        gaps += taken[i] != taken[i - 1] + 1;
    }
    // Gaps and reported losses must agree: either both absent or both present.
    EXPECT_EQ(gaps == 0, losses.load() == 0) << gaps << " gaps, " << losses.load() << " losses";
}

TEST(audio, a_lap_of_its_byte_ring_is_a_discontinuity_of_the_device)
{
    // 48 bytes into a ring of ten four-byte frames laps it by two frames, as in the ring tests;
    // the device signals the lap as a discontinuity before `write` returns.
    audio a(2, QAudioFormat::Int16);
    QSignalSpy gap(a.varn_device(), &device::data_discontinuity);
    a.input_device()->set_buffer(10.0, 4);
    const auto data = bytes(0, 48);
    a.input_device()->write(data.data(), 48);
    EXPECT_EQ(gap.count(), 1);
}

TEST(audio_output_device, sines_in_every_sample_format)
{
    // 8000 Hz; channel 0 at 2000 Hz (a quarter turn per frame), channel 1 at
    // 1000 Hz.
    struct
    {
        QAudioFormat::SampleFormat format;
        std::vector<double> expected; // frames 0..3, channel 0 then 1
    } cases[] = {
        {QAudioFormat::UInt8, {127, 127, 255, 217, 127, 255, 0, 217}},
        {QAudioFormat::Int16, {0, 0, 32767, 23170, 0, 32767, -32767, 23170}},
        // At the crest one past the largest value: held at it.
        {QAudioFormat::Int32, {0, 0, 2147483647, 1518500224, 0, 2147483647, -2147483648.0, 1518500224}},
        {QAudioFormat::Float, {0, 0, 1, 0.70710677, 0, 1, -1, 0.70710677}},
    };
    // Channel 0 steps a quarter turn per frame (0, 1, 0, −1) and channel 1 an eighth turn (0,
    // 0.707, 1, 0.707). Full-scale Int16 gives ±32767, and 32767 · 0.7071 rounds to 23170; UInt8
    // centres on 127.
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.format));
        QAudioFormat f;
        f.setSampleFormat(c.format);
        f.setChannelCount(2);
        f.setSampleRate(8000);
        const double freqs[] = {2000.0, 1000.0};
        audio_output_device d(f, freqs);
        ASSERT_TRUE(d.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        const int size = f.bytesPerSample();
        // Asked for four frames and a bit: whole frames only.
        QByteArray data(4 * 2 * size + 1, '\x55');
        ASSERT_EQ(d.read(data.data(), data.size()), 4 * 2 * size);
        // k walks the eight interleaved samples. Float allows a small tolerance; the integer
        // formats must match exactly.
        for (int k = 0; k < 8; ++k) {
            const char* at = data.constData() + k * size;
            double v = 0;
            switch (c.format) {
            case QAudioFormat::UInt8: v = quint8(*at); break;
            case QAudioFormat::Int16: { qint16 s; std::memcpy(&s, at, 2); v = s; break; }
            case QAudioFormat::Int32: { qint32 s; std::memcpy(&s, at, 4); v = s; break; }
            default: { float s; std::memcpy(&s, at, 4); v = s; break; }
            }
            EXPECT_NEAR(v, c.expected[size_t(k)], c.format == QAudioFormat::Float ? 1e-6 : 0.0) << "sample " << k;
        }
    }
}

TEST(audio, capture_of_a_sine_source)
{
    REQUIRE_PULSE();
    // At 48000 Hz with Int16 samples, the inputs get values within ±1, as the bound on `max`
    // checks.
    audio a(2, QAudioFormat::Int16);
    EXPECT_EQ(a.type(), "audio");
    ASSERT_TRUE(a.start(pulse_daemon::sine_source, 48000.0));
    auto dev = a.varn_device();
    ASSERT_EQ(dev->status_(), device::status_ok);
    EXPECT_TRUE(dev->name().startsWith("audio[")) << dev->name().toStdString();
    EXPECT_EQ(dev->rate(), 48000.0);
    ASSERT_EQ(dev->count_ai(), 2);
    EXPECT_EQ(dev->ai(0)->scale(), 1.0);
    EXPECT_FALSE(a.is_support_dac());
    std::vector<std::vector<double>> samples;
    {
        // The recorder has its own scope, so it disconnects under the device lock before `stop`;
        // the samples are copied under its mutex.
        block_recorder rec(dev);
        // The server's first piece comes after about two seconds.
        ASSERT_TRUE(wait_until([&] { return rec.frames() >= 12000; }, 8000)) << "frames " << rec.frames();
        std::lock_guard lock(rec.mutex);
        samples = rec.samples;
    }
    a.stop();
    // 12000 frames or more at 48000 Hz give bins of 4 Hz or less, within the 5 Hz allowed around
    // `sine_freq`.
    for (const auto& [freq, max] : peaks(samples, 48000.0)) {
        EXPECT_NEAR(freq, pulse_daemon::sine_freq, 5.0);
        EXPECT_GT(max, 0.1);
        EXPECT_LE(max, 1.0);
    }
}

TEST(audio, the_line_in_of_a_k207_gives_its_channels_a_scale_of_5)
{
    REQUIRE_PULSE();
    audio a(1, QAudioFormat::Float);
    ASSERT_TRUE(a.start(pulse_daemon::k207_source, 48000.0));
    EXPECT_TRUE(a.varn_device()->name().contains("K207")) << a.varn_device()->name().toStdString();
    ASSERT_EQ(a.varn_device()->count_ai(), 1);
    // The source found by that description gives its one channel a scale of 5 instead of 1.
    EXPECT_EQ(a.varn_device()->ai(0)->scale(), 5.0);
}

TEST(audio, unknown_device)
{
    REQUIRE_PULSE();
    audio a(2, QAudioFormat::Int16);
    // An unknown name still lets `start` return true. The failure shows in the status and the
    // name, and with no sink the dac switch is refused.
    EXPECT_TRUE(a.start("no such device", 48000.0));
    EXPECT_EQ(a.varn_device()->status_(), device::status_fail);
    EXPECT_EQ(a.varn_device()->name(), "audio[unknown device]");
    bool res = true;
    a.set_setting_value("dac", true, res);
    EXPECT_FALSE(res) << "no sink, no dac";
}

TEST(audio, dac_plays_one_sine_per_channel)
{
    REQUIRE_PULSE();
    audio a(2, QAudioFormat::Int16);
    // On the null sink the device supports the DAC and has no inputs.
    ASSERT_TRUE(a.start(pulse_daemon::null_sink, 48000.0));
    ASSERT_TRUE(a.is_support_dac());
    EXPECT_EQ(a.varn_device()->status_(), device::status_ok);
    EXPECT_EQ(a.varn_device()->count_ai(), 0);
    bool res = true;
    // `res` comes back false after a frequency change and true after switching the dac on, which
    // also emits `parameter_changed` once.
    a.set_setting_value("freq_0", 1000.0, res);
    EXPECT_FALSE(res);
    a.set_setting_value("freq_1", 3000.0, res);
    QSignalSpy changed(a.varn_device(), &data_model_node::parameter_changed);
    a.set_setting_value("dac", true, res);
    EXPECT_TRUE(res);
    EXPECT_EQ(changed.count(), 1);

    QProcess parec;
    // Records the sink's monitor as raw 16-bit little-endian stereo at 48000 Hz until 96000 bytes
    // arrive: 24000 four-byte frames, half a second.
    parec.start("parec", {"--server=" + pulse_daemon::get().server(), "-d", QString(pulse_daemon::null_sink) + ".monitor",
                          "--raw", "--format=s16le", "--channels=2", "--rate=48000"});
    ASSERT_TRUE(parec.waitForStarted(5000));
    QByteArray recorded;
    const bool enough = wait_until([&] {
        recorded += parec.readAllStandardOutput();
        return recorded.size() >= 2 * 48000;
    });
    parec.terminate();
    parec.waitForFinished(3000);
    ASSERT_TRUE(enough) << recorded.size() << " bytes";
    EXPECT_TRUE(settings_of(a).value("10_dac").toObject().value("value").toBool());

    // The second half, well after playing began.
    std::vector<std::vector<double>> channels(2);
    // Frame f starts at byte 4 · f and channel j at 2 · j past it; dividing by 32768 maps each
    // sample into −1 to 1.
    for (int f = recorded.size() / 8; f < recorded.size() / 4; ++f)
        for (int j = 0; j < 2; ++j) {
            qint16 s;
            std::memcpy(&s, recorded.constData() + 4 * f + 2 * j, 2);
            channels[size_t(j)].push_back(s / 32768.0);
        }
    const auto p = peaks(channels, 48000.0);
    ASSERT_EQ(p.size(), 2u);
    // Each channel carries its own frequency within 5 Hz, and the default amplitude of 1 keeps
    // both peaks above 0.5.
    EXPECT_NEAR(p[0].first, 1000.0, 5.0);
    EXPECT_NEAR(p[1].first, 3000.0, 5.0);
    EXPECT_GT(p[0].second, 0.5);
    EXPECT_GT(p[1].second, 0.5);

    // Switching off succeeds, and the dac row then reads off.
    a.set_setting_value("dac", false, res);
    EXPECT_TRUE(res);
    EXPECT_FALSE(settings_of(a).value("10_dac").toObject().value("value").toBool());
}

TEST(audio, dac_settings_and_xml_round_trip)
{
    REQUIRE_PULSE();
    QDomDocument doc;
    auto element = doc.createElement("device");
    {
        audio a(2, QAudioFormat::Int16);
        ASSERT_TRUE(a.start(pulse_daemon::null_sink, 48000.0));
        auto s = settings_of(a);
        // An audio device shows no data-block row. Both channel frequencies start at 100 and the
        // amplitude at 1.
        EXPECT_FALSE(s.contains("03_data_block"));
        EXPECT_FALSE(s.value("10_dac").toObject().value("value").toBool());
        EXPECT_EQ(row_value(s, "11_freq_0"), 100.0);
        EXPECT_EQ(row_value(s, "11_freq_1"), 100.0);
        EXPECT_EQ(row_value(s, "30_ampl"), 1.0);

        bool res = true;
        // `freq_1` changes channel 1 only. Afterwards `freq` leaves channel 0 at 50, `freq_7`
        // changes no shown row, and `ampl` sets the amplitude.
        a.set_setting_value("freq_1", 440.0, res);
        EXPECT_FALSE(res);
        s = settings_of(a);
        EXPECT_EQ(row_value(s, "11_freq_0"), 100.0);
        EXPECT_EQ(row_value(s, "11_freq_1"), 440.0);
        a.set_setting_value("freq", 50.0, res);
        a.set_setting_value("freq_1", 75.0, res);
        a.set_setting_value("freq_7", 10.0, res);
        a.set_setting_value("ampl", 0.25, res);
        s = settings_of(a);
        EXPECT_EQ(row_value(s, "11_freq_0"), 50.0);
        EXPECT_EQ(row_value(s, "11_freq_1"), 75.0);
        EXPECT_NEAR(row_value(s, "30_ampl"), 0.25, 1e-6);
        // Saved while started; the scope then ends and destroys the object.
        a.save(element);
    }
    // The sample format is saved as the enum's number. The dac child holds the volume and one
    // channel element per channel.
    EXPECT_EQ(element.attribute("sample_format"), QString::number(int(QAudioFormat::Int16)));
    const auto dac = element.firstChildElement("dac");
    EXPECT_NEAR(dac.attribute("volume").toDouble(), 0.25, 1e-6);
    const auto channels = dac.elementsByTagName("channel");
    ASSERT_EQ(channels.size(), 2);
    EXPECT_EQ(channels.at(1).toElement().attribute("freq"), "75");

    audio b(2, QAudioFormat::Float);
    // Loading into an object made with Float takes the saved Int16 format, as the second save
    // shows; the frequencies and volume read back after start.
    b.load(element);
    ASSERT_TRUE(b.start(pulse_daemon::null_sink, 48000.0));
    const auto s = settings_of(b);
    EXPECT_EQ(row_value(s, "11_freq_0"), 50.0);
    EXPECT_EQ(row_value(s, "11_freq_1"), 75.0);
    EXPECT_NEAR(row_value(s, "30_ampl"), 0.25, 1e-6);
    QDomElement again = doc.createElement("device");
    b.save(again);
    EXPECT_EQ(again.attribute("sample_format"), QString::number(int(QAudioFormat::Int16)));
}
