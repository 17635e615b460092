/*
 * Checks how player_file_wav reads a one-channel ramp recording whose values equal their frame
 * indices, so each value read shows where it came from. The tests cover reads limited to frame
 * ranges (skipping gaps, and wrapping to the first range when cyclic), sidecar ranges in seconds
 * turned into frame indices, calibration taken from the input a channel derives from, and plain
 * sequential reads that stop at the end or cycle around it.
 */
#include "recording_fixtures.h"

#include "hw/player_file_wav.h"
#include "hw/player_info_file.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

#include <numeric>

using namespace varn::test;
using varn::hw::player_file;
using varn::hw::player_file_wav;

namespace {

// One channel of 1000 frames whose value is the frame's index.
QString ramp_file(const QTemporaryDir& dir, quint32 rate = 1000)
{
    // Format tag 3 is IEEE float in WAVE. The file has one channel of 32-bit floats, 4 bytes a
    // frame, holding 0 to 999.
    std::vector<float> v(1000);
    std::iota(v.begin(), v.end(), 0.0f);
    const QString path = dir.filePath(QStringLiteral("ramp.wav"));
    write_file(path, wave("RIFF", {fmt(3, 1, rate, 4, 32), chunk("data", floats(v))}));
    return path;
}

// Expands inclusive spans into expected values, so {150, 199} yields the 50 values 150 to 199.
std::vector<double> frames(std::initializer_list<std::pair<int, int>> spans)
{
    std::vector<double> v;
    for (auto [first, last] : spans)
        for (int i = first; i <= last; ++i)
            v.push_back(i);
    return v;
}

} // namespace

TEST(player_file, range_aware_read)
{
    QTemporaryDir dir;
    player_file_wav reader(nullptr, ramp_file(dir));
    ASSERT_TRUE(reader.is_ok());
    // Ranges are half-open: {100, 200} covers frames 100 to 199, as the first case shows.
    const std::vector<player_file::frame_range> two{{100, 200}, {300, 400}};
    const std::vector<player_file::frame_range> at_end{{990, 1000}};
    // In the first case, starting at 150, the first range gives 50 frames, the other 50 come from
    // 300 onward, and pos ends at 350. A start in a gap (250) or before every range (0) moves to
    // the next range. A start past all ranges (450) reads nothing, reports finished and leaves pos
    // alone.
    struct
    {
        const std::vector<player_file::frame_range>& ranges;
        size_t pos, count;
        bool cyclic;
        std::vector<double> expected;
        bool finished;
        size_t pos_after;
    } cases[] = {
        {two, 150, 100, false, frames({{150, 199}, {300, 349}}), false, 350},
        {two, 380, 100, false, frames({{380, 399}}), true, 400},
        {two, 380, 100, true, frames({{380, 399}, {100, 179}}), false, 180},
        {two, 250, 10, false, frames({{300, 309}}), false, 310},
        {two, 450, 10, false, {}, true, 450},
        {two, 0, 10, false, frames({{100, 109}}), false, 110},
        // The last range ends with the recording: a cyclic read wraps there.
        {at_end, 995, 10, true, frames({{995, 999}, {990, 994}}), false, 995},
    };
    for (const auto& c : cases) {
        std::vector<double> out;
        size_t pos = c.pos, count = c.count;
        const bool finished =
            reader.get_data(c.ranges.cbegin(), c.ranges.cend(), std::back_inserter(out), pos, count, c.cyclic);
        SCOPED_TRACE(testing::Message() << "pos " << c.pos << " count " << c.count << " cyclic " << c.cyclic);
        EXPECT_EQ(out, c.expected);
        // get_data shrinks count to the number of values it produced, for example 20 when only
        // frames 380 to 399 remain.
        EXPECT_EQ(count, c.expected.size());
        EXPECT_EQ(finished, c.finished);
        EXPECT_EQ(pos, c.pos_after);
    }
}

TEST(player_file, stored_ranges_as_frame_indices)
{
    // Seconds become frames at the file's rate, rounded to nearest: 0.0004 s and 0.0016 s at 1000
    // Hz give 0.4 and 1.6, so {0, 2}. A range whose left lies after its right yields the whole
    // recording, and an entry without a left is dropped.
    struct
    {
        quint32 rate;
        QJsonArray ranges;
        std::vector<player_file::frame_range> expected;
    } cases[] = {
        {1000, {}, {{0, 1000}}},
        {1000, {QJsonObject{{"left", 1.0}, {"right", 0.5}}}, {{0, 1000}}},
        {1000, {QJsonObject{{"left", 0.0004}, {"right", 0.0016}}}, {{0, 2}}},
        {1000, {QJsonObject{{"left", 0.1}, {"right", 0.2}}, QJsonObject{{"right", 0.0}}}, {{100, 200}}},
        // Six hours at 100 kHz lie beyond 32-bit frame indices.
        {100000, {QJsonObject{{"left", 21600.0}, {"right", 21601.5}}}, {{2160000000ull, 2160150000ull}}},
    };
    // The large case gives 21600 × 100000 = 2160000000 and 21601.5 × 100000 = 2160150000, past the
    // signed 32-bit limit. These indices are kept even though the file holds only 1000 frames.
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString path = ramp_file(dir, c.rate);
        // An empty list writes no sidecar at all, so the first case reads a recording with no
        // .info file and gets the whole of it.
        if (!c.ranges.isEmpty())
            write_file(path + ".info", QJsonDocument(QJsonObject{{"ranges", c.ranges}}).toJson());
        player_file_wav reader(nullptr, path);
        std::vector<player_file::frame_range> indices;
        reader.get_ranges_indices(std::back_inserter(indices));
        EXPECT_EQ(indices, c.expected) << QJsonDocument(c.ranges).toJson().toStdString();
    }
}

TEST(player_file, ranges_set_through_the_reader_are_saved_at_once)
{
    QTemporaryDir dir;
    const QString path = ramp_file(dir);
    player_file_wav reader(nullptr, path);
    std::vector<std::pair<double, double>> ranges{{0.3, 0.4}, {0.1, 0.2}};
    // The ranges are given in seconds and out of order, and they come back as frame indices sorted
    // by start.
    reader.set_ranges(ranges.begin(), ranges.end());
    std::vector<player_file::frame_range> indices;
    reader.get_ranges_indices(std::back_inserter(indices));
    EXPECT_EQ(indices, (std::vector<player_file::frame_range>{{100, 200}, {300, 400}}));
}

TEST(player_file, calibration_comes_from_the_input_a_channel_was_derived_from)
{
    QTemporaryDir dir;
    const QString path = ramp_file(dir);
    // Only the input at the root of the chain supplies calibration: the derived channel's own gain
    // of 9 is ignored, and a stored reference of 0.0 reads as 1.0.
    const QJsonObject input{{"node", "varn::hw::analog_input"}, {"gain", 0},          {"sensitivity", 2.5},
                            {"offset", 0.25},                   {"reference", 0.0}, {"color", 7}};
    const QJsonObject derived{{"node", "varn::math::intg"}, {"gain", 9}, {"parent", input}};
    // This channel names no parent and is not an input, so nothing in its chain supplies
    // calibration.
    const QJsonObject orphan{{"node", "varn::analog_data"}, {"gain", 9}};
    write_file(path + ".info",
               QJsonDocument(QJsonObject{{"hw", QJsonObject{{"channels", QJsonArray{derived, orphan}}}}}).toJson());
    player_file_wav reader(nullptr, path);
    EXPECT_EQ(reader.gain(0), 1.0) << "a stored 0 is no gain";
    EXPECT_EQ(reader.sensitivity(0), 2.5);
    EXPECT_EQ(reader.offset(0), 0.25);
    EXPECT_EQ(reader.reference(0), 1.0);
    EXPECT_EQ(reader.color(0), 7);
    EXPECT_EQ(reader.gain(1), 1.0) << "no input in the chain: defaults";
    EXPECT_EQ(reader.offset(1), 0.0);
    EXPECT_EQ(reader.color(1), 0);
}

TEST(player_file, sequential_read_to_the_end_and_around)
{
    QTemporaryDir dir;
    player_file_wav reader(nullptr, ramp_file(dir));
    reader.seek_to_start();
    std::vector<double> out(400);
    std::vector<size_t> counts;
    bool more = true;
    // The cap of 10 reads ends the loop even if more were never cleared.
    while (more && counts.size() < 10) {
        size_t count = 400;
        ASSERT_TRUE(reader.get_data(out.data(), count, false, more));
        counts.push_back(count);
    }
    EXPECT_EQ(counts, (std::vector<size_t>{400, 400, 200})) << "the end clears `more`";
    // The third read wrote frames 800 to 999 over the first 200 slots, so slot 199 holds the last
    // frame.
    EXPECT_EQ(out[199], 999.0);

    // Cyclic: around the end.
    reader.seek_to_start();
    size_t count = 400;
    ASSERT_TRUE(reader.get_data(out.data(), count, true, more));
    // After the first 400 frames, the next 700 take frames 400 to 999 (600 values) and then wrap
    // to frames 0 to 99, with more still set.
    count = 700;
    out.resize(700);
    more = true;
    ASSERT_TRUE(reader.get_data(out.data(), count, true, more));
    EXPECT_EQ(count, 700u);
    EXPECT_TRUE(more);
    EXPECT_EQ(out[599], 999.0);
    EXPECT_EQ(out[600], 0.0);
    EXPECT_EQ(out[699], 99.0);
}
