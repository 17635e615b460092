/*
 * Drives recorder_wav and recorder_csv with fed_device, whose frames the test feeds on demand. The
 * results are checked through read_wav, player_file_wav, raw header bytes and the outside tools
 * soxi and scipy. Cases cover the prehistory kept before start, the time limit, start and stop
 * triggers, and the WAVE head with its JUNK and ds64 chunks. They also cover thinned recordings,
 * naming that never overwrites, refused settings, and fragments with their sidecars. Finally, they
 * cover recordings ended by a deleted channel, a stop, a name clash or a full disk, each announced
 * by one finished signal.
 */
#include "recording_fixtures.h"

#include "hw/player_file_wav.h"
#include "hw/player_info_file.h"
#include "hw/recorder_csv.h"
#include "hw/recorder_wav.h"

#include "core/make_child.h"
#include "math/moving/avg.h"
#include "support/python_oracle.h"

#include <QtCore/QDataStream>
#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QtEndian>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <csignal>
#include <functional>

#include <sys/resource.h>

using namespace varn;
using namespace varn::test;
using varn::hw::recorder_wav;

namespace {

// Channel c carries frame + c / 4 at every frame: each value names its
// frame and channel.
double ramp(int c, size_t frame)
{
    // Channel 1 at frame 10 gives 10.25, so a misplaced channel or frame shows up as a wrong
    // value.
    return double(frame) + 0.25 * c;
}

// Values are interleaved: all channels of a frame come before the next frame, the order a WAVE
// data chunk holds them in.
std::vector<double> ramp_frames(size_t first, size_t count, int channels)
{
    std::vector<double> v;
    for (size_t f = first; f < first + count; ++f)
        for (int c = 0; c < channels; ++c)
            v.push_back(ramp(c, f));
    return v;
}

QJsonObject config(const QTemporaryDir& dir, double time, QJsonObject extra = {})
{
    // These keys overwrite any that the caller passed in extra, so every recording lands in dir
    // under the name rec.
    extra["dir"] = dir.path();
    extra["file_name"] = "rec";
    extra["time"] = time;
    return extra;
}

// Reads a little-endian integer at a byte offset of a file image, used to check header fields.
quint64 u64_at(const QByteArray& file, int at)
{
    return qFromLittleEndian<quint64>(file.constData() + at);
}

quint32 u32_at(const QByteArray& file, int at)
{
    return qFromLittleEndian<quint32>(file.constData() + at);
}

} // namespace

TEST(recorder, prehistory_and_time_limit)
{
    // With 2.0 s at 1000 Hz the prehistory holds 2000 frames. With 3000 frames seen, frames 1000
    // to 2999 lead and the 500 fed later follow, 2500 in all. With 500 seen, 1500 zero frames fill
    // the gap before frames 0 to 999.
    struct
    {
        size_t seen_before;
        double time;
        std::vector<double> expected;
    } cases[] = {
        // The 2000 frames before the start lead the file, then the live ones.
        {3000, 0.0, ramp_frames(1000, 2500, 2)},
        // Fewer frames seen than the prehistory holds: zeros first.
        {500, 0.0, [] {
             auto v = std::vector<double>(2 * 1500, 0.0);
             auto rest = ramp_frames(0, 1000, 2);
             v.insert(v.end(), rest.begin(), rest.end());
             return v;
         }()},
        // A limit below the prehistory keeps the newest frames and ends
        // with the first block.
        {3000, 1.0, ramp_frames(2000, 1000, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seen_before << " frames before, time " << c.time);
        QTemporaryDir dir;
        fed_device dev(2, 1000.0);
        recorder_wav rec(dev.channels(), 2.0);
        QSignalSpy finished(&rec, &varn::hw::recorder::finished);
        // Frames fed before start only fill the prehistory. Numbering carries on across feeds, so
        // the live frames start where these end.
        dev.feed(c.seen_before, ramp);
        ASSERT_TRUE(rec.start(config(dir, c.time)));
        dev.feed(100, ramp);
        rec.wait_written();
        // With a 1.0 s limit the 1000 newest prehistory frames already fill the recording. It has
        // therefore finished after the first live block, and the 400 frames fed next never reach
        // the file.
        if (c.time > 0.0) {
            EXPECT_FALSE(rec.is_writing());
            EXPECT_EQ(finished.count(), 1);
        }
        dev.feed(400, ramp);
        rec.stop();
        const wav_content w = read_wav(dir.filePath("rec.wav"));
        ASSERT_TRUE(w.ok);
        EXPECT_EQ(w.values, c.expected);
    }
}

TEST(recorder, start_and_stop_triggers)
{
    // 1 2 -1 -2 0 3 4 4 5 ... 5 -1 6 ...: a falling crossing at frame 2, a
    // rising one at frame 4 (exactly at the level) and another rising one at
    // frame 30.
    const std::vector<double> head{1, 2, -1, -2, 0, 3, 4, 4};
    const auto signal = [&](int, size_t f) {
        if (f < head.size())
            return head[f];
        return f < 29 ? 5.0 : (f == 29 ? -1.0 : 6.0);
    };
    const auto frames = [&](size_t first, size_t last) {
        std::vector<double> v;
        for (size_t f = first; f <= last; ++f)
            v.push_back(signal(0, f));
        return v;
    };
    const QJsonObject rising{{"channel", 0}, {"level", 0.0}, {"front", true}};
    // Each file runs from the trigger frame to frame 99, or from history frames before it: 0.002 s
    // at 1000 Hz is 2 frames, so 4 − 2 = 2. The falling case names no channel and still reacts to
    // the only one. With a stop trigger the file ends with that trigger frame, 30, included.
    struct
    {
        const char* name;
        QJsonObject triggers;
        std::vector<double> expected;
    } cases[] = {
        {"rising", {{"start_trigger", rising}}, frames(4, 99)},
        {"falling", {{"start_trigger", QJsonObject{{"level", 0.0}, {"front", false}}}}, frames(2, 99)},
        {"rising with 2 frames of history",
         {{"start_trigger", QJsonObject{{"level", 0.0}, {"front", true}, {"history", 0.002}}}},
         frames(2, 99)},
        // The stop trigger is not tested on the frame that started the file.
        {"start and stop on the same front", {{"start_trigger", rising}, {"stop_trigger", rising}}, frames(4, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        fed_device dev(1, 1000.0);
        recorder_wav rec(dev.channels(), 0.0);
        ASSERT_TRUE(rec.start(config(dir, 0.0, c.triggers)));
        dev.feed(100, signal, 10);
        rec.stop();
        EXPECT_EQ(read_wav(dir.filePath("rec.wav")).values, c.expected);
    }

    // A falling stop trigger with 0.5 s of history at 1000 Hz: 500 frames
    // follow the trigger frame.
    QTemporaryDir dir;
    fed_device dev(1, 1000.0);
    recorder_wav rec(dev.channels(), 0.0);
    QSignalSpy finished(&rec, &varn::hw::recorder::finished);
    ASSERT_TRUE(rec.start(config(dir, 0.0, {{"stop_trigger", QJsonObject{{"history", 0.5}}}})));
    // The value 1000 − f falls through 0 at frame 1000. The file holds frames 0 to 1500: 1000
    // before the trigger frame, the trigger frame itself and 500 after it, ending at −500.
    dev.feed(2000, [](int, size_t f) { return 1000.0 - double(f); });
    rec.wait_written();
    EXPECT_EQ(finished.count(), 1);
    const wav_content w = read_wav(dir.filePath("rec.wav"));
    ASSERT_EQ(w.frames, 1501u);
    EXPECT_EQ(w.values.front(), 1000.0);
    EXPECT_EQ(w.values[1000], 0.0) << "the trigger frame";
    EXPECT_EQ(w.values.back(), -500.0);
}

TEST(recorder, wave_head_sizes_and_creation_time)
{
    QTemporaryDir dir;
    fed_device dev(2, 1000.0);
    recorder_wav rec(dev.channels(), 0.0);
    QSignalSpy started(&rec, &varn::hw::recorder::started);
    // A 3.0 s limit at 1000 Hz ends the file after 3000 frames. Only 1400 are fed first, so the
    // file is still open for the checks below.
    ASSERT_TRUE(rec.start(config(dir, 3.0)));
    dev.feed(1400, ramp);
    rec.wait_written();
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(rec.path(), dir.filePath("rec.wav"));

    // Readable while it is written: the open data chunk runs to the end.
    const QByteArray during = read_file(dir.filePath("rec.wav"));
    EXPECT_EQ(u32_at(during, 128), 0xFFFFFFFFu);
    // 1400 frames of 2 channels are 2800 values, but only whole thousands count so far: 2000
    // values of 4 bytes.
    EXPECT_EQ(u64_at(during, 80), 2000u * 4) << "sizes are brought up to date every 1000 values";
    EXPECT_EQ(read_wav(dir.filePath("rec.wav")).values, ramp_frames(0, 1400, 2));

    const QDateTime stamp = QDateTime::fromMSecsSinceEpoch(1234567890123);
    EXPECT_TRUE(rec.set_creation_time(stamp));
    // The 1600 more frames reach the 3000-frame limit, which closes the file, so a creation time
    // can no longer be set.
    dev.feed(1600, ramp);
    EXPECT_FALSE(rec.set_creation_time(stamp)) << "no file open after the last frame";
    EXPECT_FALSE(rec.is_writing());
    EXPECT_EQ(rec.samples(), 3000u);
    EXPECT_DOUBLE_EQ(rec.time(), 3.0);

    // Layout: RIFF at 0, then a 44-byte JUNK chunk at 12 with creation time, first frame, 16-byte
    // id, samples step and exact rate as a double. A 28-byte ds64 chunk follows at 64, the fmt
    // rate sits at 112, and the data size at 128 with data from 132. The data is 3000 × 2 × 4 =
    // 24000 bytes.
    const QByteArray file = read_file(dir.filePath("rec.wav"));
    ASSERT_EQ(file.size(), 132 + 24000);
    EXPECT_EQ(file.left(4), "RIFF");
    EXPECT_EQ(file.mid(12, 8), QByteArray("JUNK\x2C\0\0\0", 8));
    EXPECT_EQ(qint64(u64_at(file, 20)), stamp.toMSecsSinceEpoch());
    EXPECT_EQ(u64_at(file, 28), 0u) << "first frame";
    EXPECT_EQ(file.mid(36, 16), rec.id().toRfc4122());
    EXPECT_EQ(u32_at(file, 52), 1u) << "samples step";
    EXPECT_EQ(std::bit_cast<double>(u64_at(file, 56)), 1000.0) << "exact rate";
    EXPECT_EQ(file.mid(64, 8), QByteArray("ds64\x1C\0\0\0", 8));
    EXPECT_EQ(u64_at(file, 72), quint64(file.size() - 8)) << "ds64 RIFF size";
    EXPECT_EQ(u64_at(file, 80), 24000u) << "ds64 data size";
    EXPECT_EQ(u32_at(file, 112), 1000u) << "fmt rate";
    EXPECT_EQ(u32_at(file, 4), quint32(file.size() - 8)) << "32-bit sizes once finished";
    EXPECT_EQ(u32_at(file, 128), 24000u);

    // The reader gets samples, time, creation time and id back from the header written above.
    varn::hw::player_file_wav reader(nullptr, dir.filePath("rec.wav"));
    EXPECT_EQ(reader.samples(), 3000u);
    EXPECT_DOUBLE_EQ(reader.time(), 3.0);
    EXPECT_EQ(reader.creation_time(), stamp);
    EXPECT_EQ(reader.id(), rec.id());
}

TEST(recorder, thinned_recording_reads_back_at_its_exact_rate)
{
    // fmt_rate is the device rate over the step, rounded to nearest: 25600 / 3 = 8533.33 gives
    // 8533, and 1000 / 7 = 142.86 gives 143.
    struct
    {
        double device_rate;
        int step;
        quint32 fmt_rate;
    } cases[] = {
        {1000.0, 4, 250},
        {25600.0, 3, 8533},
        {1000.0, 7, 143},
    };
    // Outside programs run after every recorder is gone: a process forked
    // while a recorder's threads run, or before one starts, upsets the
    // thread sanitizer.
    QTemporaryDir dirs[std::size(cases)];
    size_t frames[std::size(cases)] = {};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(testing::Message() << c.device_rate << " Hz / " << c.step);
        // 0.2 s of frames are seen before start, twice the 0.1 s of prehistory the recorder keeps.
        const size_t before = size_t(c.device_rate * 0.2);
        {
            fed_device dev(1, c.device_rate);
            recorder_wav rec(dev.channels(), 0.1);
            rec.set_samples_step(c.step);
            dev.feed(before, ramp, 1000);
            ASSERT_TRUE(rec.start(config(dirs[i], 1.0)));
            dev.feed(size_t(c.device_rate), ramp, 1000);
            rec.wait_written();
        }
        const QString path = dirs[i].filePath("rec.wav");
        const wav_content w = read_wav(path);
        EXPECT_EQ(w.rate, c.device_rate / c.step) << "exactly, not the rounded fmt rate";
        // Every step-th frame of the prehistory (the last 0.1 s before the
        // start) and of the live frames after it, in one even stream.
        std::vector<double> expected;
        // For 1000 Hz and step 4: first is 100, and the kept frames are 103, 107 and so on up to
        // 1099, the last of each group of four. The 1.0 s limit ends at frame 1099, giving 250
        // values.
        const size_t first = before - size_t(c.device_rate * 0.1);
        for (size_t f = first + size_t(c.step) - 1; f < before + size_t(c.device_rate * 0.9); f += size_t(c.step))
            expected.push_back(ramp(0, f));
        EXPECT_EQ(w.values, expected);
        // Kept so the scipy check can compare frame counts after the recorders are gone.
        frames[i] = expected.size();

        const QByteArray file = read_file(path);
        EXPECT_EQ(u32_at(file, 52), 1u) << "a step of 1 in JUNK: the fmt rate is the thinned one";
        EXPECT_EQ(u32_at(file, 112), c.fmt_rate);
    }
    // Outside programs read the rounded rate and every value.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(testing::Message() << c.device_rate << " Hz / " << c.step);
        const QString path = dirs[i].filePath("rec.wav");
        // soxi -r prints the sample rate, which must match the rounded fmt rate.
        EXPECT_EQ(run("soxi", {"-r", path}).trimmed(), QByteArray::number(c.fmt_rate));
        // The script reads the path from stdin, then prints the rate and the number of frames, the
        // first dimension of the data.
        const std::vector<double> scipy = parse_numbers(python(
            "import sys, scipy.io.wavfile as w, warnings\n"
            "warnings.simplefilter('ignore')\n"
            "rate, d = w.read(sys.stdin.readline().strip())\n"
            "print(rate); print(d.shape[0])\n",
            path.toUtf8() + '\n'));
        ASSERT_EQ(scipy.size(), 2u);
        EXPECT_EQ(scipy[0], c.fmt_rate);
        EXPECT_EQ(scipy[1], double(frames[i]));
    }
}

TEST(recorder, names_never_meet_an_existing_file)
{
    QTemporaryDir dir;
    fed_device dev(1, 1000.0);
    // Each call records ten frames under the name rec, since a 0.01 s limit at 1000 Hz is exactly
    // ten frames.
    const auto record = [&] {
        recorder_wav rec(dev.channels(), 0.0);
        EXPECT_TRUE(rec.start(config(dir, 0.01)));
        dev.feed(10, ramp);
        rec.wait_written();
        EXPECT_FALSE(rec.is_writing());
    };
    write_file(dir.filePath("rec.wav"), "keep");
    record();
    EXPECT_TRUE(QFile::exists(dir.filePath("rec (1).wav")));
    record();
    EXPECT_TRUE(QFile::exists(dir.filePath("rec (2).wav")));
    EXPECT_EQ(read_file(dir.filePath("rec.wav")), "keep");

    // Any file of a name's family takes the name: a sidecar or a fragment.
    for (const char* existing : {"rec.wav.info", "rec.0001.wav", "rec.0012.wav.info", "rec.12345.wav"}) {
        QTemporaryDir family;
        write_file(family.filePath(existing), "keep");
        recorder_wav rec(dev.channels(), 0.0);
        ASSERT_TRUE(rec.start(config(family, 0.0)));
        dev.feed(10, ramp);
        rec.wait_written();
        EXPECT_TRUE(QFile::exists(family.filePath("rec (1).wav"))) << existing;
        EXPECT_FALSE(QFile::exists(family.filePath("rec.wav"))) << existing;
        EXPECT_EQ(read_file(family.filePath(existing)), "keep");
    }
}

TEST(recorder, file_name_must_be_a_plain_name)
{
    log_capture log;
    QTemporaryDir outer;
    QDir(outer.path()).mkdir("in");
    const QString dir = outer.filePath("in");
    fed_device dev(1, 1000.0);
    recorder_wav rec(dev.channels(), 0.0);
    // Names with a separator of either kind, a parent reference, an empty name, a drive prefix or
    // a line break are all refused at start, and each is logged once.
    const char* names[] = {"../rec", "a/rec", "a\\rec", "..", "", "c:rec", "re\nc"};
    for (const char* name : names)
        EXPECT_FALSE(rec.start(QJsonObject{{"dir", dir}, {"file_name", name}})) << name;
    // Frames fed after the refused starts must produce no file, either in the folder or above it.
    dev.feed(10, ramp);
    EXPECT_EQ(log.lines_matching("is not a plain file name"), int(std::size(names)));
    EXPECT_EQ(QDir(outer.path()).entryList(QDir::Files).size(), 0);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 0);

    // Other values a script might send.
    const QJsonObject refused[] = {
        {{"time", -1.0}},
        {{"fragment_time", std::nan("")}},
        {{"start_trigger", QJsonObject{{"channel", 3}}}},
        {{"stop_trigger", QJsonObject{{"history", -0.5}}}},
    };
    // On a one-channel device each of these is refused: a negative limit, a NaN fragment time, a
    // trigger on channel 3 and a negative history.
    for (const auto& extra : refused) {
        QJsonObject c = extra;
        c["dir"] = dir;
        c["file_name"] = "rec";
        EXPECT_FALSE(rec.start(c)) << QJsonDocument(extra).toJson().toStdString();
    }
}

TEST(recorder, fragments_are_complete_files_with_their_own_sidecar)
{
    QTemporaryDir dir;
    fed_device dev(2, 1000.0);
    recorder_wav rec(dev.channels(), 0.0);
    QSignalSpy started(&rec, &varn::hw::recorder::started);
    // A 3.5 s limit in 1.0 s fragments at 1000 Hz gives four files of 1000, 1000, 1000 and 500
    // frames. Each file starts with its own started signal.
    ASSERT_TRUE(rec.start(config(dir, 3.5, {{"fragment_time", 1.0}, {"comment", "frag"}})));
    dev.feed(4000, ramp);
    rec.wait_written();
    EXPECT_EQ(started.count(), 4);
    const QStringList names{"rec.wav", "rec.0001.wav", "rec.0002.wav", "rec.0003.wav"};
    const QByteArray sidecar = read_file(dir.filePath("rec.wav.info"));
    ASSERT_FALSE(sidecar.isEmpty());
    for (int k = 0; k < names.size(); ++k) {
        SCOPED_TRACE(names[k].toStdString());
        const QString path = dir.filePath(names[k]);
        const wav_content w = read_wav(path);
        ASSERT_TRUE(w.ok);
        EXPECT_EQ(w.values, ramp_frames(size_t(k) * 1000, k < 3 ? 1000 : 500, 2));
        varn::hw::player_file_wav reader(nullptr, path);
        // Fragment k starts at frame k × 1000 and shares the id, the creation time and a
        // byte-identical sidecar with the first file.
        EXPECT_EQ(reader.first_frame(), k * 1000);
        EXPECT_EQ(reader.id(), rec.id());
        EXPECT_EQ(reader.creation_time().toMSecsSinceEpoch(), qint64(rec.creation_time()));
        EXPECT_EQ(read_file(path + ".info"), sidecar);
    }
    // Four WAVE files plus their four sidecars.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 8);
}

TEST(recorder, sidecar_describes_device_and_derived_channels)
{
    QTemporaryDir dir;
    fed_device dev(2, 1000.0);
    dev.input(0)->set_gain(2.0);
    dev.input(0)->set_sensitivity(0.5);
    // The moving average is a child of input 0, so its sidecar entry carries input 0 as parent
    // while input 1 has none.
    auto derived = make_child<math::moving::avg>(static_cast<analog_data*>(dev.input(0)), false);
    derived->set_name("mean");
    recorder_wav rec({derived, dev.input(1)}, 0.0);
    ASSERT_TRUE(rec.start(config(dir, 0.0, {{"comment", "bearing 3"}})));
    // The sidecar exists right after start, before any frame is fed.
    const QJsonObject info = QJsonDocument::fromJson(read_file(dir.filePath("rec.wav.info"))).object();
    EXPECT_EQ(info["comment"].toString(), "bearing 3");
    EXPECT_EQ(info["hw"]["name"].toString(), "fed");
    EXPECT_EQ(info["hw"]["rate"].toDouble(), 1000.0);
    const QJsonArray channels = info["hw"]["channels"].toArray();
    ASSERT_EQ(channels.size(), 2);
    EXPECT_EQ(channels[0]["name"].toString(), "mean");
    EXPECT_EQ(channels[0]["parent"]["name"].toString(), "in0");
    EXPECT_FALSE(channels[1].toObject().contains("parent"));

    dev.feed(100, ramp);
    rec.stop();
    varn::hw::player_file_wav reader(nullptr, dir.filePath("rec.wav"));
    EXPECT_EQ(reader.channels(), 2);
    EXPECT_EQ(reader.gain(0), 2.0) << "the derived channel plays with its input's calibration";
    EXPECT_EQ(reader.sensitivity(0), 0.5);
    EXPECT_EQ(reader.file_info()->channel(1), "in1");
}

TEST(recorder, deleting_a_channel_or_the_device_ends_the_recording)
{
    log_capture log;
    QTemporaryDir dir;
    auto dev = std::make_unique<fed_device>(2, 1000.0);
    recorder_wav rec(dev->channels(), 0.0);
    QSignalSpy finished(&rec, &varn::hw::recorder::finished);
    ASSERT_TRUE(rec.start(config(dir, 0.0)));
    dev->feed(300, ramp);
    // Deleting one recorded channel ends the recording at once with one finished signal. The 100
    // zero frames fed afterwards never reach the file.
    delete dev->input(1);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(rec.is_writing());
    dev->feed(100, [](int, size_t) { return 0.0; });
    EXPECT_EQ(read_wav(dir.filePath("rec.wav")).values, ramp_frames(0, 300, 2));

    // With the device gone no channel is left, so start fails and logs this once.
    dev.reset();
    EXPECT_FALSE(rec.start(config(dir, 0.0)));
    EXPECT_EQ(log.lines_matching("nothing record"), 1);
}

namespace {

// Files of this process may grow to `bytes` only, and a write past that
// fails instead of ending the process: a disk that fills up.
class file_size_limit
{
public:
    explicit file_size_limit(rlim_t bytes)
    {
        // Saves the old limits and the SIGXFSZ handler first and changes only the soft limit; the
        // destructor restores both.
        getrlimit(RLIMIT_FSIZE, &_saved);
        _handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = _saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~file_size_limit()
    {
        setrlimit(RLIMIT_FSIZE, &_saved);
        std::signal(SIGXFSZ, _handler);
    }

private:
    rlimit _saved{};
    void (*_handler)(int) = nullptr;
};

} // namespace

TEST(recorder, every_end_of_a_recording_is_announced_once)
{
    // A level of 1e9 is never crossed by the ramp, so this trigger keeps a recording waiting until
    // it is stopped.
    const QJsonObject never{{"level", 1e9}, {"front", true}};
    struct
    {
        const char* name;
        QJsonObject extra;
        // Runs between `start` and the first block.
        std::function<void(const QTemporaryDir&)> after_start;
        size_t frames;
        bool stop;
        const char* logged;
        // What stays of the recording: frames per file that must be there
        // and files that must keep what they held.
        std::vector<std::pair<const char*, uint64_t>> files;
        std::vector<const char*> kept;
    } cases[] = {
        {"the limit is reached", {}, {}, 150, false, nullptr, {{"rec.wav", 150}}, {}},
        {"stopped while writing", {}, {}, 120, true, nullptr, {{"rec.wav", 120}}, {}},
        {"stopped while waiting for its trigger", {{"start_trigger", never}}, {}, 300, true, nullptr, {}, {}},
        {"its file appears after start",
         {},
         [](const QTemporaryDir& d) { write_file(d.filePath("rec.wav"), "keep"); },
         300,
         false,
         "error creating file: ",
         {},
         {"rec.wav"}},
        {"a fragment's file appears after start",
         {{"fragment_time", 0.1}},
         [](const QTemporaryDir& d) { write_file(d.filePath("rec.0001.wav"), "keep"); },
         300,
         false,
         "error creating file: ",
         {{"rec.wav", 100}},
         {"rec.0001.wav"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log_capture log;
        QTemporaryDir dir;
        fed_device dev(1, 1000.0);
        recorder_wav rec(dev.channels(), 0.0);
        QSignalSpy finished(&rec, &varn::hw::recorder::finished);
        // Cases without a stop get a 0.15 s limit, which is 150 frames at 1000 Hz. Stopped cases
        // run without a limit.
        QJsonObject cfg = config(dir, c.stop ? 0.0 : 0.15, c.extra);
        ASSERT_TRUE(rec.start(cfg));
        // The clashing files appear only after start, so start succeeds and the later file
        // creation fails. With 0.1 s fragments, the first 100 frames reach rec.wav before
        // rec.0001.wav clashes.
        if (c.after_start)
            c.after_start(dir);
        dev.feed(c.frames, ramp);
        if (c.stop)
            rec.stop();
        rec.wait_written();
        EXPECT_EQ(finished.count(), 1);
        EXPECT_FALSE(rec.is_writing());
        if (c.logged) {
            EXPECT_EQ(log.lines_matching(c.logged), 1) << "once, not per block";
        }
        for (const auto& [name, frames] : c.files) {
            const wav_content w = read_wav(dir.filePath(name));
            EXPECT_TRUE(w.ok) << name;
            EXPECT_EQ(w.frames, frames) << name;
        }
        for (const char* name : c.kept)
            EXPECT_EQ(read_file(dir.filePath(name)), "keep") << name;
        if (!c.files.empty() || !c.kept.empty()) {
            // Only WAVE files are counted; the sidecars fall outside the pattern.
            const auto files = QDir(dir.path()).entryList({"rec*.wav"}, QDir::Files);
            EXPECT_EQ(files.size(), qsizetype(c.files.size() + c.kept.size())) << files.join(' ').toStdString();
        }

        // Nothing more is announced, and the recorder records again.
        dev.feed(100, ramp);
        rec.stop();
        rec.wait_written();
        EXPECT_EQ(finished.count(), 1);
    }
}

TEST(recorder, a_recording_that_cannot_be_written_ends_and_keeps_what_it_wrote)
{
    log_capture log;
    QTemporaryDir dir;
    write_file(dir.filePath("plain"), "a file, not a folder");
    fed_device dev(1, 1000.0);

    // No folder for the file.
    recorder_wav nowhere(dev.channels(), 0.0);
    QSignalSpy nowhere_finished(&nowhere, &varn::hw::recorder::finished);
    // The folder path names a plain file, so start succeeds but creating the file fails once
    // frames arrive. The recording ends once and logs once.
    ASSERT_TRUE(nowhere.start(QJsonObject{{"dir", dir.filePath("plain")}, {"file_name", "rec"}}));
    dev.feed(200, ramp);
    nowhere.wait_written();
    EXPECT_EQ(nowhere_finished.count(), 1);
    EXPECT_EQ(log.lines_matching("error creating file: "), 1);

    // A disk that fills up in the middle of the recording.
    recorder_wav rec(dev.channels(), 0.0);
    QSignalSpy finished(&rec, &varn::hw::recorder::finished);
    ASSERT_TRUE(rec.start(config(dir, 0.0)));
    {
        // 64 KiB holds about 16000 four-byte values of one channel, well short of the 30000 fed,
        // so writing fails midway.
        file_size_limit limit(64 * 1024);
        dev.feed(30000, ramp, 1000);
        rec.wait_written();
    }
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(rec.is_writing());
    EXPECT_EQ(log.lines_matching("error writing file: "), 1);
    // What reached the disk is a readable file.
    const wav_content w = read_wav(dir.filePath("rec.wav"));
    ASSERT_TRUE(w.ok);
    EXPECT_GT(w.frames, 1000u);
    // This recorder keeps no prehistory, and 200 frames went to the failed recorder before, so
    // this file starts at frame 200.
    EXPECT_EQ(w.values, ramp_frames(200, size_t(w.frames), 1));

    // The next recording goes on normally.
    ASSERT_TRUE(rec.start(config(dir, 0.1)));
    dev.feed(100, ramp);
    rec.wait_written();
    EXPECT_EQ(finished.count(), 2);
    EXPECT_EQ(read_wav(dir.filePath("rec (1).wav")).frames, 100u);

    // The last piece of a text file fails as the recording ends: the end is
    // reported all the same.
    varn::hw::recorder_csv text(dev.channels());
    QSignalSpy text_finished(&text, &varn::hw::recorder::finished);
    ASSERT_TRUE(text.start(config(dir, 0.0)));
    {
        // The 4096-byte limit spans both the feed and the stop, so the failing write falls within
        // them and is logged once with the CSV path.
        file_size_limit limit(4096);
        dev.feed(1000, ramp);
        text.stop();
    }
    EXPECT_EQ(text_finished.count(), 1);
    EXPECT_FALSE(text.is_writing());
    EXPECT_EQ(log.lines_matching("error writing file: " + dir.filePath("rec.csv")), 1);
}
