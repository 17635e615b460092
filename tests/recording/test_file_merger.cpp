/*
 * Tests the merger that joins chosen channels of several vrec recordings into one device.
 * `recordings` writes two files whose values come from `mark`, so every delivered value shows its
 * recording, channel and frame. Each test builds a merger from (file, channel index) pairs and a
 * frame count, attaches a collector before starting it, and checks the interleaved frames it
 * delivers. Pairs that name a missing channel or file are dropped with a logged error.
 */
#include "recording_fixtures.h"

#include "hw/hw_fixtures.h"

#include "hw/merger/files.h"

#include "support/time_limit.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace varn;
using namespace varn::test;
using varn::hw::merger::files;

namespace {

// Every value names its recording, channel and frame.
float mark(int recording, int channel, size_t frame)
{
    // Worked example: recording 1, channel 0, frame 1000 gives 101000, and recording 0, channel 1,
    // frame 1000 gives 11000. Frames here stay below 10000 and all sums stay far below 2^24, so
    // the terms never overlap and float holds them exactly.
    return float(frame) + 10000.0f * float(channel) + 100000.0f * float(recording);
}

// Both recordings are at 1000 Hz in one temporary folder: a has two channels and b has one.
// QTemporaryDir removes the folder and its files when this object is destroyed.
struct recordings
{
    QTemporaryDir dir;
    QString a = dir.filePath("a.vrec");
    QString b = dir.filePath("b.vrec");
    recordings(size_t frames_a, size_t frames_b)
    {
        write_vrec(a, 2, 1000.0, frames_a, [](int c, size_t f) { return mark(0, c, f); });
        write_vrec(b, 1, 1000.0, frames_b, [](int c, size_t f) { return mark(1, c, f); });
    }
};

// Plays the merger to its end and returns its frames; empty when it is
// still running after the time limit.
std::vector<double> play(files& m)
{
    // The collector is attached before start so it sees every block from the first.
    collector frames(m.varn_device());
    m.start();
    // The merger stops running by itself once its frames are played; 8000 ms is the limit.
    if (!wait_until([&] { return !m.isRunning(); }, 8000))
        return {};
    m.stop();
    return frames.frames();
}

} // namespace

TEST(file_merger, custom_ranges_deliver_the_same_stretch_of_every_recording)
{
    recordings r(5000, 4000);
    // Channel 1 of a, the only channel of b, channel 0 of a: two players.
    files m({{r.a, 1}, {r.b, 0}, {r.a, 0}}, 5000);
    auto dev = m.varn_device();
    // The three pairs give three inputs even though a is named twice.
    ASSERT_EQ(dev->count_ai(), 3);
    EXPECT_EQ(dev->rate(), 1000.0);
    // Each input takes the name of its recording's channel: channel 1 of a is c1, and b's only
    // channel is c0.
    EXPECT_EQ(dev->ai(0)->name(), "c1");
    EXPECT_EQ(dev->ai(1)->name(), "c0");

    // A range of 1 to 3 seconds at 1000 Hz covers frames 1000 to 3000, so 2000 frames play. The
    // range is returned with its bounds as doubles.
    m.set_custom_ranges(QJsonArray{QJsonObject{{"min", 1}, {"max", 3}}});
    EXPECT_EQ(m.play_samples(), 2000u);
    EXPECT_EQ(m.custom_ranges(), (QJsonArray{QJsonObject{{"min", 1.0}, {"max", 3.0}}}));

    const auto frames = play(m);
    EXPECT_EQ(dev->id(), "files_merger");
    ASSERT_EQ(frames.size(), 3u * 2000u);
    for (size_t k = 0; k < 2000; ++k) {
        // The range starts at second 1, so k = 0 is frame 1000 and reads 11000, 101000 and 1000.
        const size_t f = 1000 + k;
        ASSERT_EQ(frames[3 * k], mark(0, 1, f)) << k;
        ASSERT_EQ(frames[3 * k + 1], mark(1, 0, f)) << k;
        ASSERT_EQ(frames[3 * k + 2], mark(0, 0, f)) << k;
    }
}

TEST(file_merger, recordings_of_different_lengths_end_with_the_shortest)
{
    // Built and played on a thread of its own: a hang fails the test.
    auto result = std::make_shared<std::vector<double>>();
    // The whole run is on a thread of its own with a 20 s limit, so a merger that never stops
    // fails the test instead of hanging it.
    const bool ended = ends_within(std::chrono::seconds(20), [result] {
        // a has 3000 frames and b only 1200, while the merger is asked for 3000.
        recordings r(3000, 1200);
        files m({{r.a, 0}, {r.b, 0}}, 3000);
        collector frames(m.varn_device());
        m.start();
        while (m.isRunning())
            QThread::msleep(5);
        m.stop();
        *result = frames.frames();
    });
    ASSERT_TRUE(ended) << "the merger waits for frames that never come";
    // Two values per frame for 1200 frames: the run ends with the shortest recording.
    ASSERT_EQ(result->size(), 2u * 1200u);
    for (size_t k = 0; k < 1200; k += 7) {
        EXPECT_EQ((*result)[2 * k], mark(0, 0, k));
        EXPECT_EQ((*result)[2 * k + 1], mark(1, 0, k));
    }
}

TEST(file_merger, invalid_pairs_are_left_out)
{
    // Captures the log lines written while it exists, so the init errors can be counted after the
    // merger is gone.
    log_capture log;
    recordings r(1000, 1000);
    {
        // Index 5 of two-channel a, the missing file and index 3 of one-channel b are dropped,
        // which leaves only {b, 0}.
        files m({{r.a, 5}, {r.b, 0}, {r.dir.filePath("missing.vrec"), 0}, {r.b, 3}}, 1000);
        EXPECT_EQ(m.varn_device()->count_ai(), 1);
        EXPECT_EQ(play(m).size(), 1000u);
    }
    EXPECT_EQ(log.lines_matching("merger::files error init: invalid idx 5 for file " + r.a), 1);
    EXPECT_EQ(log.lines_matching("merger::files error init: invalid idx 3 for file " + r.b), 1);
    // The third "invalid idx" line comes from the missing file.
    EXPECT_EQ(log.lines_matching("merger::files error init: invalid idx"), 3);

    // With no valid pair the merger has no inputs, no custom ranges and play_all false, and start
    // does not set it running.
    files none({{r.a, 7}}, 1000);
    EXPECT_EQ(none.varn_device()->count_ai(), 0);
    EXPECT_FALSE(none.play_all());
    EXPECT_TRUE(none.custom_ranges().isEmpty());
    none.start();
    EXPECT_FALSE(none.isRunning());
}
