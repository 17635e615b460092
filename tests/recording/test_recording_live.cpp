/*
 * Runs WAV recorders against a live generator device and checks what reaches the files. The first
 * test feeds a full and a thinned recorder from a two-channel generator at 1000 Hz. It checks both
 * files with soxi, sndfile-info, scipy and the project's own reader, and requires their values to
 * appear in the frames the collector saw delivered. The second test deletes a recorded channel and
 * destroys a second recorder mid-recording while the device keeps delivering, then requires every
 * counted frame to be in the fragment files. Both tests follow the finished signal through a
 * counter whose connection runs on the emitting thread.
 */
#include "recording_fixtures.h"

#include "hw/hw_fixtures.h"

#include "hw/generator.h"
#include "hw/generator_analog_input.h"
#include "hw/recorder_wav.h"

#include "core/make_child.h"
#include "math/moving/avg.h"
#include "support/python_oracle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonObject>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace varn;
using namespace varn::test;
using varn::hw::generator;
using varn::hw::generator_analog_input;
using varn::hw::recorder_wav;

namespace {

// Counts a signal that may come on the delivering thread (QSignalSpy would
// record it there, unguarded).
struct counter
{
    // Atomic because the increment happens on whichever thread emits, while the test thread reads
    // the value in wait_until and EXPECT_EQ.
    std::atomic<int> count{0};
    template <class S>
    counter(const hw::recorder* r, S signal)
    {
        // DirectConnection runs the lambda on the emitting thread as the signal fires, so the
        // count changes without waiting for any event loop to run.
        QObject::connect(r, signal, r, [this] { count.fetch_add(1); }, Qt::DirectConnection);
    }
};

std::vector<float> as_floats(const std::vector<double>& v)
{
    // scipy prints float32 samples widened to double, so narrowing gives back the exact stored
    // floats and allows bit-exact comparison.
    return {v.begin(), v.end()};
}

} // namespace

TEST(recording_live, generator_recorded_to_wave_reads_the_same_everywhere)
{
    QTemporaryDir dir;
    generator gen;
    gen.set_config(QJsonObject{{"channels", 2}});
    ASSERT_TRUE(gen.start("g", 1000.0));
    // Frequencies that never repeat within the recording, so each frame
    // has one place in the delivered signal.
    qobject_cast<generator_analog_input*>(gen.ai(0))->set_freq(7.31);
    qobject_cast<generator_analog_input*>(gen.ai(1))->set_freq(13.17);
    qobject_cast<generator_analog_input*>(gen.ai(1))->set_ampl(2.5);
    collector delivered(gen.varn_device());
    const std::vector<analog_data*> channels{gen.ai(0), gen.ai(1)};
    recorder_wav plain(channels, 0.0);
    recorder_wav thinned(channels, 0.0);
    // A step of 2 keeps every second frame, so the file rate halves to 500 Hz and 3 s gives 1500
    // frames, as soxi is asked below.
    thinned.set_samples_step(2);
    counter plain_done(&plain, &hw::recorder::finished);
    counter thinned_done(&thinned, &hw::recorder::finished);
    // 3 s at 1000 Hz is 3000 frames per channel, the count soxi -s and sndfile-info must report.
    ASSERT_TRUE(plain.start(3.0, "live", dir.path(), "rec"));
    ASSERT_TRUE(thinned.start(3.0, "live", dir.path(), "thin"));
    ASSERT_TRUE(wait_until([&] { return plain_done.count == 1 && thinned_done.count == 1; }, 8000));
    gen.stop();

    const QString rec = dir.filePath("rec.wav");
    EXPECT_EQ(run("soxi", {"-c", rec}).trimmed(), "2");
    EXPECT_EQ(run("soxi", {"-r", rec}).trimmed(), "1000");
    EXPECT_EQ(run("soxi", {"-s", rec}).trimmed(), "3000");
    EXPECT_EQ(run("soxi", {"-e", rec}).trimmed(), "Floating Point PCM");
    const QString info = QString::fromUtf8(run("sndfile-info", {rec}));
    EXPECT_TRUE(info.contains(QRegularExpression("Frames\\s*: 3000\\b"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Channels\\s*: 2\\b")));
    EXPECT_TRUE(info.contains(QRegularExpression("Sample Rate\\s*: 1000\\b")));

    const std::vector<double> scipy = parse_numbers(python(
        "import sys, scipy.io.wavfile as w, warnings\n"
        "warnings.simplefilter('ignore')\n"
        "rate, d = w.read(sys.stdin.readline().strip())\n"
        "print(rate); print(d.shape[0]); print(d.shape[1]); print(1 if d.dtype.name == 'float32' else 0)\n"
        "for x in d.flatten(): print(repr(float(x)))\n",
        rec.toUtf8() + '\n'));
    // Four head lines (rate, frame count, channel count, float32 flag) followed by 3000 frames × 2
    // channels = 6000 values.
    ASSERT_EQ(scipy.size(), 4u + 6000u);
    EXPECT_EQ(scipy[0], 1000.0);
    EXPECT_EQ(scipy[1], 3000.0);
    EXPECT_EQ(scipy[2], 2.0);
    EXPECT_EQ(scipy[3], 1.0) << "float32 samples";
    const std::vector<float> recorded = as_floats({scipy.begin() + 4, scipy.end()});
    // The two numbers passed are the channel count and the frame step; step 1 asks for the
    // interleaved values as an unbroken run.
    EXPECT_GE(delivered.find(recorded, 2, 1), 0) << "the file holds 3000 consecutive delivered frames";
    EXPECT_EQ(as_floats(read_wav(rec).values), recorded) << "our reader agrees with scipy";

    const QString thin = dir.filePath("thin.wav");
    EXPECT_EQ(run("soxi", {"-r", thin}).trimmed(), "500");
    EXPECT_EQ(run("soxi", {"-s", thin}).trimmed(), "1500");
    const wav_content ours = read_wav(thin);
    EXPECT_EQ(ours.rate, 500.0);
    // Step 2 matches the thinned file against every second delivered frame.
    EXPECT_GE(delivered.find(as_floats(ours.values), 2, 2), 0) << "every second delivered frame";
}

TEST(recording_concurrency, recorded_channel_deleted_while_a_live_device_records)
{
    QTemporaryDir dir;
    generator gen;
    gen.set_config(QJsonObject{{"channels", 3}});
    // At 20000 Hz, the wait below for more than 20000 samples takes about a second.
    ASSERT_TRUE(gen.start("g", 20000.0));
    // Built under the running device, as a user adds a processing channel.
    auto mean = make_child<math::moving::avg>(static_cast<analog_data*>(gen.ai(2)), false);
    recorder_wav rec({gen.ai(0), gen.ai(1), mean}, 0.5);
    auto other = std::make_unique<recorder_wav>(std::vector<analog_data*>{gen.ai(0)}, 0.0);
    counter finished(&rec, &hw::recorder::finished);
    // A fragment time of 0.25 s splits the recording into several rec*.wav files, whose frame
    // counts are summed below.
    ASSERT_TRUE(rec.start(QJsonObject{{"dir", dir.path()}, {"file_name", "rec"}, {"fragment_time", 0.25}}));
    ASSERT_TRUE(other->start(0.0, "", dir.path(), "other"));
    ASSERT_TRUE(wait_until([&] { return rec.samples() > 20000 && other->is_writing(); }));

    // Deleting a channel that is being recorded must end the recording right away: finished has
    // fired once when delete returns.
    delete gen.ai(1);
    EXPECT_EQ(finished.count, 1) << "on the thread that deleted the channel";
    EXPECT_FALSE(rec.is_writing());
    // The count is taken once the recording has ended; later deliveries must not add frames to the
    // files.
    const uint64_t frames = rec.samples();
    // The device goes on delivering; the second recorder is destroyed in the
    // middle of its recording.
    const int before = gen.varn_device()->received_count();
    // At least two more deliveries pass after the deletion, so the second recorder is still
    // receiving data when it is destroyed.
    ASSERT_TRUE(wait_until([&] { return gen.varn_device()->received_count() >= before + 2; }));
    other.reset();
    gen.stop();

    uint64_t read = 0;
    for (const auto& name : QDir(dir.path()).entryList({"rec*.wav"}, QDir::Files)) {
        const wav_content w = read_wav(dir.filePath(name));
        ASSERT_TRUE(w.ok) << name.toStdString();
        EXPECT_EQ(w.channels, 3);
        read += w.frames;
    }
    // The fragments together must hold exactly the frames the recorder counted, no more and no
    // fewer.
    EXPECT_EQ(read, frames) << "every counted frame is in the fragments";
    // The second recorder was destroyed without stop, yet its file must still read as a valid WAV.
    EXPECT_TRUE(read_wav(dir.filePath("other.wav")).ok);
}
