/*
 * Tests the generic player, which opens a recording chosen by its suffix through start(path, -1),
 * exposes it as a device, and plays it in steps on a thread of its own once start() is called.
 * Recordings are written with `mark`, so any delivered value names its frame and channel, and a
 * collector attached before start() captures the blocks and when they arrive. The tests go through
 * numbered parameters, which they use as total time (0), play time (1), cyclic (2), speed (3),
 * file info (4), thinning rate (5) and path (8). They also cover frame ranges kept in the file's
 * sidecar, custom ranges that take their place, play-all with a target frame count, thinning
 * through an elliptic low-pass, saving into a workspace, and recordings that are empty or cut
 * short.
 */
#include "recording_fixtures.h"

#include "hw/hw_fixtures.h"

#include "hw/player.h"
#include "hw/player_file.h"
#include "hw/player_info_file.h"

#include "iir/design.h"
#include "support/python_oracle.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

#include <limits>
#include <numeric>
#include <random>

using namespace varn;
using namespace varn::test;
using varn::hw::player;

namespace {

// A recording whose every value tells its frame and channel.
float mark(int channel, size_t frame)
{
    // Worked example: channel 1, frame 2559 gives 102559. The recordings here have fewer than
    // 100000 frames, so channels never overlap, and float holds every value exactly.
    return float(frame) + 100000.0f * float(channel);
}

// Plays until the run ends by itself; false when it is still running after
// `ms`.
bool play_to_end(player& p, int ms = 5000)
{
    // Stop is called whether or not the run ended in time, so a run still going at the limit does
    // not outlive the test.
    p.start();
    const bool ended = wait_until([&] { return !p.isRunning(); }, ms);
    p.stop();
    return ended;
}

// Takes every `channels`-th value starting at offset c, which is one channel out of the
// interleaved frames.
std::vector<double> channel_of(const std::vector<double>& frames, int channels, int c)
{
    std::vector<double> v;
    for (size_t i = size_t(c); i < frames.size(); i += size_t(channels))
        v.push_back(frames[i]);
    return v;
}

// Gives first, first + 1, …, last − 1 as doubles; span(2000, 2500) has 500 values, the same as
// mark's values for channel 0.
std::vector<double> span(size_t first, size_t last)
{
    std::vector<double> v(last - first);
    std::iota(v.begin(), v.end(), double(first));
    return v;
}

} // namespace

TEST(player, opens_by_suffix_and_fails_to_status_3)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("a.vrec");
    // The head declares two inputs, so 2000 floats are 1000 frames.
    write_file(good, vrec_bytes("<vrec_header rate=\"1000\"><recorder><input name=\"x\" color=\"7\" gain=\"2\"/>"
                                "<input name=\"y\" unit=\"g\"/></recorder></vrec_header>",
                                std::vector<float>(2000, 1.0f)));
    write_file(dir.filePath("b.txt"), "text");
    // An unknown suffix, a missing vrec and a missing wav each leave a device in the failed state
    // with no inputs and no file, even though the call itself returns true.
    for (const QString& bad : {dir.filePath("b.txt"), dir.filePath("none.vrec"), dir.filePath("none.wav")}) {
        player p;
        EXPECT_TRUE(p.start(bad, -1));
        EXPECT_EQ(p.varn_device()->status_(), device::status_fail) << bad.toStdString();
        EXPECT_EQ(p.varn_device()->count_ai(), 0);
        EXPECT_EQ(p.varn_device()->name(), "player");
        EXPECT_EQ(p.file(), nullptr);
        p.start();
        EXPECT_FALSE(p.isRunning()) << "nothing to play";
    }

    player p;
    p.start(good, -1);
    EXPECT_EQ(p.varn_device()->status_(), device::status_idle);
    // The name carries the file name in brackets, and the id is the full path.
    EXPECT_EQ(p.varn_device()->name(), "player[a.vrec]");
    EXPECT_EQ(p.varn_device()->id(), good);
    EXPECT_EQ(p.varn_device()->rate(), 1000.0);
    EXPECT_FALSE(p.isRunning()) << "a rate other than 0 only opens";
    ASSERT_EQ(p.varn_device()->count_ai(), 2);
    const auto x = p.varn_device()->ai(0);
    EXPECT_EQ(x->name(), "x");
    EXPECT_EQ(x->color(), 7);
    EXPECT_EQ(p.varn_device()->ai(1)->unit(), "g");
    const QJsonObject rows = x->settings();
    // Settings rows are keyed with a number prefix; gain comes from the head, and sensitivity
    // defaults to 1.
    EXPECT_EQ(rows["21_gain"].toObject(), (QJsonObject{{"value", 2.0}, {"label", "Gain"}}));
    EXPECT_EQ(rows["20_sensitivity"].toObject()["value"].toDouble(), 1.0);
    EXPECT_EQ(rows["22_offset"].toObject()["label"].toString(), "Offsfet");
    EXPECT_TRUE(rows.contains("00_name")) << "the channel rows come first";
}

// 25,600 Hz in steps of 100 ms: every step is one block of 2560 frames. A
// step is taken once its pause (100 ms / speed) has passed since the last,
// and its block arrives before the next step is taken: blocks k steps apart
// are at least k − 1 pauses apart however loaded the machine is, and at
// speed 2 some come closer together than speed 1 ever lets them.
TEST(player, steps_of_2560_frames_paced_by_speed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.vrec");
    // 13 steps of data are written, and the player is cyclic, so 12 full blocks always come.
    constexpr size_t steps = 12, window = 8;
    write_vrec(path, 2, 25600.0, 2560 * (steps + 1), mark);
    player p;
    p.start(path, -1);
    p.set_cyclic(true);
    double closest[2] = {};
    for (int run = 0; run < 2; ++run) {
        const double speed = run == 0 ? 1.0 : 2.0;
        // Parameter 3 is the speed.
        p.set_parameter(3, speed);
        collector c(p.varn_device());
        p.start();
        ASSERT_TRUE(wait_until([&] { return c.blocks().size() >= steps; }, 30000));
        p.stop();
        const auto blocks = c.blocks();
        for (size_t i = 0; i < steps; ++i)
            EXPECT_EQ(blocks[i].first, 2560u) << "block " << i;
        const auto first = c.frames();
        // Frame 2559 is the last of the first block, and frame 5120 is the first of the third, so
        // the blocks come in order with nothing missing between them.
        EXPECT_EQ(channel_of(first, 2, 1)[2559], mark(1, 2559));
        EXPECT_EQ(channel_of(first, 2, 0)[5120], mark(0, 5120));
        closest[run] = std::numeric_limits<double>::infinity();
        // A window of 8 blocks spans at least 7 pauses: 700 ms at speed 1 and 350 ms at speed 2.
        // With 12 blocks, i runs from 0 to 3.
        for (size_t i = 0; i + window < steps; ++i) {
            const double apart =
                std::chrono::duration<double, std::milli>(blocks[i + window].second - blocks[i].second).count();
            EXPECT_GE(apart, double(window - 1) * 100.0 / speed) << "speed " << speed << ", blocks " << i << " to "
                                                                  << i + window << ": faster than the pace";
            closest[run] = std::min(closest[run], apart);
        }
    }
    // The closest window at speed 2 has to beat the 700 ms floor of speed 1, which shows that the
    // speed really changed the pace.
    EXPECT_LT(closest[1], double(window - 1) * 100.0)
        << "speed 2 never went faster than speed 1 may: " << closest[1] << " ms for " << window << " steps at best";
}

// What a run plays and when it ends by itself, at 1000 Hz with steps of
// 100 frames.
TEST(player, ranges_targets_and_the_end_of_a_run)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("r.vrec");
    // One channel of 8000 frames at 1000 Hz, which is 8 s.
    write_vrec(path, 1, 1000.0, 8000, mark);
    using ranges = std::vector<player::frame_range>;
    struct
    {
        const char* what;
        ranges custom;
        ranges stored; // frames, kept in the sidecar
        bool all;
        size_t target;
        std::vector<double> frames;
        double play_time;
    } cases[] = {
        {"two ranges", {{0, 1000}, {5000, 6000}}, {}, false, 0, {}, 2.0},
        {"stored ranges", {}, {{2000, 2500}}, false, 0, span(2000, 2500), 0.5},
        {"custom over stored", {{100, 200}}, {{2000, 2500}}, false, 0, span(100, 200), 0.1},
        {"no ranges", {}, {}, false, 0, span(0, 8000), 8.0},
        {"play-all target", {}, {}, true, 1500, span(0, 1500), 8.0},
        {"target past the end", {}, {}, true, 20000, span(0, 8000), 8.0},
        {"range past the end", {{7000, 9000}}, {}, false, 0, span(7000, 8000), 1.0},
        {"target past ranges", {{0, 300}}, {}, false, 5000, span(0, 300), 0.3},
    };
    // The first case's frames join two spans, so they are built here.
    cases[0].frames = span(0, 1000);
    const auto second = span(5000, 6000);
    cases[0].frames.insert(cases[0].frames.end(), second.begin(), second.end());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The sidecar is removed so that stored ranges from an earlier case do not carry over.
        QFile::remove(path + ".info");
        player p;
        p.start(path, -1);
        std::vector<std::pair<double, double>> seconds;
        // Stored ranges are given to the file in seconds: 2000 to 2500 frames become 2.0 to 2.5 s.
        for (auto [b, e] : c.stored)
            seconds.emplace_back(double(b) / 1000.0, double(e) / 1000.0);
        p.file()->set_ranges(seconds.begin(), seconds.end());
        p.set_ranges(c.custom.begin(), c.custom.end());
        p.set_play_all(c.all);
        p.set_target_samples(c.target);
        // Speed 1000 lets each run end in a few milliseconds of pacing.
        p.set_parameter(3, 1000.0);
        collector got(p.varn_device());
        ASSERT_TRUE(play_to_end(p));
        EXPECT_EQ(got.frames(), c.frames);
        QVariant t;
        // Play time counts ranges and ignores the target. Two ranges of 1000 frames give 2.0 s,
        // play-all stays at 8.0 s whatever the target, and the range 7000 to 9000 is clipped to
        // 1.0 s.
        p.get_parameter(1, t);
        EXPECT_DOUBLE_EQ(t.toDouble(), c.play_time);
    }

    // Cyclic never ends by itself: after frame 5999 comes frame 0 again.
    player p;
    p.start(path, -1);
    const ranges two{{0, 1000}, {5000, 6000}};
    p.set_ranges(two.begin(), two.end());
    // Parameter 2 turns on cyclic play.
    p.set_parameter(2, true);
    p.set_parameter(3, 1000.0);
    collector got(p.varn_device());
    p.start();
    // 4500 values are more than two laps of 2000 frames, so the run has wrapped at least twice.
    ASSERT_TRUE(wait_until([&] { return got.values() >= 4500; }));
    EXPECT_TRUE(p.isRunning());
    p.stop();
    const auto frames = got.frames();
    // Index 1999 is the last frame of the second range, and indices 2000 and 4000 start the second
    // and third laps.
    EXPECT_EQ(frames[1999], 5999.0);
    EXPECT_EQ(frames[2000], 0.0);
    EXPECT_EQ(frames[4000], 0.0);
}

TEST(player, ranges_properties_and_guarded_parameters)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("g.vrec");
    write_vrec(path, 1, 25600.0, 25600, mark);
    player none;
    QVariant v;
    // With nothing open, the thinning rate is not taken, and it reads back as the integer 0.
    none.set_parameter(5, 10000.0);
    none.get_parameter(5, v);
    EXPECT_EQ(v.typeId(), QMetaType::Int);
    EXPECT_EQ(v.toInt(), 0);

    player p;
    p.start(path, -1);
    struct
    {
        QVariant rate;
        double output;
    } thinning[] = {
        {10000.0, 25600.0 / 3.0}, {100000.0, 25600.0}, {0.0, 25600.0}, {-5.0, 25600.0}, {"nan", 25600.0},
        {"x", 25600.0},           {25600.0, 25600.0},  {1.0, 1.0},
    };
    for (const auto& t : thinning) {
        p.set_parameter(5, 25600.0);
        p.set_parameter(5, t.rate);
        p.get_parameter(5, v);
        EXPECT_DOUBLE_EQ(v.toDouble(), t.output) << t.rate.toString().toStdString();
    }
    // A zero, negative, infinite or non-numeric speed leaves the previous 4.0 in place.
    for (const QVariant& speed : {QVariant(0.0), QVariant(-1.0), QVariant("inf"), QVariant("fast")}) {
        p.set_parameter(3, 4.0);
        p.set_parameter(3, speed);
        p.get_parameter(3, v);
        EXPECT_EQ(v.toDouble(), 4.0) << speed.toString().toStdString();
    }

    // The empty object and the number are dropped. 0.5 to 0.75 s at 25600 Hz is 6400 frames, or
    // 0.25 s.
    p.setProperty("custom_ranges", QJsonArray{QJsonObject{{"min", 0.5}, {"max", 0.75}}, QJsonObject{}, 3});
    EXPECT_EQ(p.property("custom_ranges").toJsonArray(), (QJsonArray{QJsonObject{{"min", 0.5}, {"max", 0.75}}}));
    EXPECT_EQ(p.total_samples(), 6400u);
    EXPECT_EQ(p.property("play_samples").toULongLong(), 6400u);
    EXPECT_EQ(p.property("play_time").toDouble(), 0.25);
    p.setProperty("play_all", true);
    EXPECT_EQ(p.property("play_samples").toULongLong(), 25600u);
    p.get_parameter(0, v);
    EXPECT_EQ(v.toDouble(), 0.25) << "total time keeps to the ranges";
    // Overlapping ranges join into 0 to 5120 and 12800 to 25600, which is 5120 + 12800 = 17920
    // frames.
    const std::vector<player::frame_range> overlapping{{0, 2560}, {1280, 5120}, {12800, 25600}};
    p.set_ranges(overlapping.begin(), overlapping.end());
    EXPECT_EQ(p.total_samples(), 5120u + 12800u) << "the union of the ranges";

    std::vector<std::pair<double, double>> stored{{0.25, 0.5}};
    // The file's stored ranges are in seconds and are reported as `stored_ranges` next to the
    // custom ones.
    p.file()->set_ranges(stored.begin(), stored.end());
    EXPECT_EQ(p.property("stored_ranges").toJsonArray(), (QJsonArray{QJsonObject{{"min", 0.25}, {"max", 0.5}}}));
    p.get_parameter(8, v);
    EXPECT_EQ(v.toString(), path);
    p.get_parameter(4, v);
    EXPECT_EQ(v.toJsonObject(), p.file()->file_info()->data());
}

// Thinning 25,600 Hz to 10,000 Hz: decimation 3, 8533.33 Hz out, each frame
// kept from the elliptic low-pass at 3333.3 Hz run over every frame.
TEST(player, thinning_by_3_through_the_elliptic_low_pass)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("n.vrec");
    const size_t n = 12800;
    // The noise has a fixed seed, so the same samples are checked on every run.
    std::mt19937 random(7);
    std::normal_distribution<float> noise;
    std::vector<float> x(n);
    for (auto& s : x)
        s = noise(random);
    write_vrec(path, 1, 25600.0, n, [&](int, size_t f) { return x[f]; });

    player p;
    p.start(path, -1);
    // 10000 Hz gives decimation 3, and the device and its input both report 8533.33 Hz once the
    // run starts.
    p.set_parameter(5, 10000.0);
    p.set_parameter(3, 1000.0);
    collector got(p.varn_device());
    p.start();
    EXPECT_DOUBLE_EQ(p.varn_device()->rate(), 25600.0 / 3.0);
    EXPECT_DOUBLE_EQ(p.varn_device()->ai(0)->get_rate(), 25600.0 / 3.0);
    ASSERT_TRUE(wait_until([&] { return !p.isRunning(); }));
    p.stop();
    const std::vector<double> y = got.frames();
    // Steps of 2560 frames keep 854, 853, 853, 854, ... frames: frames 0,
    // 3, 6, ... of the whole recording, 4267 of them.
    ASSERT_EQ(y.size(), (n + 2) / 3);

    // Rebuilds the design the player is expected to use: an order 8 elliptic low-pass at 8533.33 /
    // 2.56 = 3333.3 Hz.
    iir::design_parameters s;
    s.rate = 25600.0;
    s.order = 8;
    s.frequency = 25600.0 / 3.0 / 2.56;
    s.ripple = 0.0;
    s.slope = 1.0;
    const auto design = iir::design(iir::family::elliptic, iir::type::lowpass, s);
    ASSERT_EQ(design.outcome, iir::outcome::designed);
    // Input for the script: the section count, the designed stop attenuation, the cutoff and the
    // stop edge, then one row b0 b1 b2 1 a1 a2 per section, then the samples.
    std::vector<double> input{double(design.sections.size()), iir::elliptic_stop_db(8, 0.0, 1.0),
                              s.frequency, s.frequency * iir::elliptic_transition(1.0)};
    for (const auto& b : design.sections.sections())
        input.insert(input.end(), {b.b0, b.b1, b.b2, 1.0, b.a1, b.a2});
    input.insert(input.end(), x.begin(), x.end());
    // scipy filters the samples through the same sections and keeps every third output. It prints
    // four figures first: the smallest attenuation from the pre-warped stop edge to Nyquist, the
    // largest pass-band loss up to the cutoff, the largest gap to scipy's own elliptic design up
    // to the edge, and the designed stop attenuation.
    const std::vector<double> oracle = parse_numbers(python(
        "import sys, numpy as np, scipy.signal as sg\n"
        "v = np.array([float(l) for l in sys.stdin])\n"
        "k = int(v[0]); stop, cut, edge = v[1], v[2], v[3]\n"
        "sos = v[4:4 + 6 * k].reshape(k, 6); x = v[4 + 6 * k:]\n"
        "fs = 25600.0\n"
        "ours = sg.sosfilt(sos, x)[::3]\n"
        "f = fs / np.pi * np.arctan(np.tan(np.pi * cut / fs) * edge / cut)\n"
        "_, h = sg.sosfreqz(sos, worN=np.linspace(f, fs / 2, 2000), fs=fs)\n"
        "_, hp = sg.sosfreqz(sos, worN=np.linspace(0, cut, 500), fs=fs)\n"
        "ref = sg.ellip(8, 0.001, stop, cut, fs=fs, output='sos')\n"
        "_, hr = sg.sosfreqz(ref, worN=np.linspace(0, f, 2000), fs=fs)\n"
        "_, ho = sg.sosfreqz(sos, worN=np.linspace(0, f, 2000), fs=fs)\n"
        "print(-20 * np.log10(np.max(np.abs(h))))\n"
        "print(-20 * np.log10(np.min(np.abs(hp))))\n"
        "print(np.max(np.abs(20 * np.log10(np.abs(ho) + 1e-300) - 20 * np.log10(np.abs(hr) + 1e-300))))\n"
        "print(stop)\n"
        "for s in ours: print(repr(s))\n",
        format_numbers(input)));
    ASSERT_EQ(oracle.size(), 4 + y.size());
    EXPECT_GE(oracle[0], oracle[3] - 0.1) << "designed attenuation (" << oracle[3] << " dB) above the stop edge";
    EXPECT_GT(oracle[3], 60.0);
    EXPECT_LE(oracle[1], 0.0011) << "pass-band ripple";
    EXPECT_LT(oracle[2], 0.05) << "the same response as scipy's elliptic design up to the stop edge";
    // Every kept frame has to equal scipy's filtered sample to 1e-9, which shows that the filter
    // runs over all frames before two of every three are dropped.
    for (size_t i = 0; i < y.size(); ++i)
        ASSERT_NEAR(y[i], oracle[4 + i], 1e-9) << "frame " << 3 * i;
}

TEST(player, saved_in_a_workspace_reopens_without_playing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("w.vrec");
    write_vrec(path, 2, 1000.0, 1000, mark);
    QDomDocument doc;
    QDomElement e = doc.createElement("device");
    {
        player p;
        p.start(path, -1);
        p.set_cyclic(true);
        p.start();
        ASSERT_TRUE(p.isRunning());
        // Saved while running, so the element records is_running 1.
        p.varn_device()->save(e);
        p.stop();
    }
    EXPECT_EQ(e.attribute("type"), "player");
    EXPECT_EQ(e.attribute("rate"), "-1");
    EXPECT_EQ(e.attribute("is_running"), "1");

    player again;
    // Loading reopens the file with its inputs and rate, and after pending events are processed it
    // is still not playing, although is_running was saved as 1.
    again.varn_device()->load(e);
    QCoreApplication::processEvents();
    EXPECT_FALSE(again.isRunning());
    ASSERT_NE(again.file(), nullptr);
    EXPECT_EQ(again.varn_device()->count_ai(), 2);
    EXPECT_EQ(again.varn_device()->rate(), 1000.0);
    EXPECT_EQ(again.varn_device()->status_(), device::status_idle);
}

// Recordings with nothing, or a broken frame, at their end: a run ends by
// itself, cyclic or not.
TEST(player, empty_and_cut_recordings_end_their_run)
{
    QTemporaryDir dir;
    const QString empty = dir.filePath("empty.vrec");
    write_file(empty, vrec_bytes(vrec_head(2, "1000")));
    const QString cut = dir.filePath("cut.vrec");
    // 41 values at two channels are 20 whole frames and one lone value, so 40 values play.
    std::vector<float> s(41, 1.0f);
    write_file(cut, vrec_bytes(vrec_head(2, "1000"), s));
    struct
    {
        QString path;
        bool cyclic;
        size_t values;
    } cases[] = {{empty, true, 0}, {empty, false, 0}, {cut, false, 40}};
    for (const auto& c : cases) {
        player p;
        p.start(c.path, -1);
        ASSERT_NE(p.file(), nullptr);
        p.set_cyclic(c.cyclic);
        p.set_parameter(3, 1000.0);
        collector got(p.varn_device());
        EXPECT_TRUE(play_to_end(p)) << c.path.toStdString() << " cyclic " << c.cyclic;
        EXPECT_EQ(got.values(), c.values);
    }
}
