/*
 * Tests the player for MERA recordings. A MERA header is sectioned text in Windows-1251, and each
 * section names a channel whose samples are in a `.dat` file of that name in the same folder, with
 * a rate, a sample format and scale factors k0 and k1. write_fixture builds such a set. The tests
 * open it through player_file_mera and check the channels it keeps, the scaled values, reads past
 * the end with and without wrapping, a `.info` sidecar that keeps the user's edits across
 * reopening, and headers whose sections cannot be used.
 */
#include "recording_fixtures.h"

#include "hw/player_file_mera.h"
#include "hw/player_info_file.h"
#include "hw/windows_1251.h"

#include "support/time_limit.h"

#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

#include <cmath>

using namespace varn;
using namespace varn::test;
using varn::hw::player_file_mera;

namespace {

// Writes each sample as two little-endian bytes; the cast keeps the two's-complement bits, so -1
// becomes FF FF.
QByteArray i2(const std::vector<qint16>& v)
{
    QByteArray b;
    for (qint16 x : v)
        b += le16(quint16(x));
    return b;
}

// The header's text in Windows-1251, as MERA writes it.
QByteArray cp1251(const QString& text)
{
    return varn::hw::windows_1251::encode_xml(text);
}

// Looks a channel up by its name in the file info, because the tests do not assume the order of
// the channels; returns -1 when no channel has that name.
int find_channel(const player_file_mera& f, const QString& name)
{
    for (int i = 0; i < f.channels(); ++i)
        if (f.file_info()->channel_info(i)["name"].toString() == name)
            return i;
    return -1;
}

// The fixture: a 1000 Hz group of an I2 channel with k0/k1 (1000 samples)
// and an R4 channel (2000 samples), and a 500 Hz group left out.
QString write_fixture(const QTemporaryDir& dir)
{
    const QString path = dir.filePath("test.mera");
    write_file(path, cp1251(QStringLiteral("[MERA]\r\nPrj = Стенд №2\r\nDate = 01.02.2025\r\n"
                                           "[Вибро1]\r\nFreq = 1000\r\nYUnits = мм/с\r\nYFormat = I2\r\n"
                                           "k0 = 0.5\r\nk1 = 0.01\r\nComment = 3.5\r\nChanNo = 4\r\n"
                                           "[ch2]\r\nFreq = 1000\r\nYFormat = R4\r\nk1 = 1\r\n"
                                           "[slow]\r\nFreq = 500\r\nYFormat = I2\r\nk1 = 1\r\n")));
    // A ramp from -500 to 499, except that sample 0 is set to 100 so frame 0 reads 100 × 0.01 +
    // 0.5 = 1.5.
    std::vector<qint16> a(1000);
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = qint16(int(i) - 500);
    a[0] = 100;
    write_file(dir.filePath(QStringLiteral("Вибро1.dat")), i2(a));
    // The R4 channel holds 0, 0.25, 0.5, …; it has 2000 samples against the I2 channel's 1000, so
    // the player's length is set by the shorter one.
    std::vector<float> b(2000);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = float(i) * 0.25f;
    write_file(dir.filePath("ch2.dat"), floats(b));
    // The 500 Hz group has real data, so it is left out only because its rate differs.
    write_file(dir.filePath("slow.dat"), i2(std::vector<qint16>(500, 7)));
    return path;
}

} // namespace

TEST(mera, channels_counts_and_scaled_values)
{
    QTemporaryDir dir;
    player_file_mera f(nullptr, write_fixture(dir));
    ASSERT_TRUE(f.is_ok());
    // Two channels: the 500 Hz group is not counted.
    ASSERT_EQ(f.channels(), 2);
    EXPECT_EQ(f.rate(), 1000.0);
    EXPECT_EQ(f.samples(), 1000u);
    // 1000 samples at 1000 Hz give 1.0 s.
    EXPECT_EQ(f.time(), 1.0);
    const int vib = find_channel(f, QStringLiteral("Вибро1"));
    const int ch2 = find_channel(f, "ch2");
    ASSERT_GE(vib, 0);
    ASSERT_GE(ch2, 0);
    EXPECT_EQ(find_channel(f, "slow"), -1);
    const QJsonObject info = f.file_info()->channel_info(vib);
    EXPECT_EQ(info["unit"].toString(), QStringLiteral("мм/с"));
    EXPECT_EQ(info["format"].toString(), "I2");
    EXPECT_EQ(info["comment"].toDouble(), 3.5);
    EXPECT_EQ(info["ChanNo"].toInt(), 4);
    // The header used \r\n, but the comment holds the [MERA] lines ending in \n.
    EXPECT_TRUE(f.file_info()->comment().contains(QStringLiteral("Prj = Стенд №2\n")));

    // Filled with -1 so any slot the read does not write stays visible. Values are interleaved as
    // out[2 × frame + channel].
    std::vector<double> out(20, -1.0);
    size_t pos = 0, count = 3;
    // Returns false while the end is not reached; count stays 3 and pos moves on to 3.
    EXPECT_FALSE(f.get_data(out.data(), pos, count, false));
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(pos, 3u);
    EXPECT_DOUBLE_EQ(out[2 * 0 + size_t(vib)], 1.5) << "100 x 0.01 + 0.5";
    // Frame 2 reads (2 − 500) × 0.01 + 0.5 = −4.48.
    EXPECT_DOUBLE_EQ(out[2 * 2 + size_t(vib)], (2 - 500) * 0.01 + 0.5);
    EXPECT_EQ(out[2 * 2 + size_t(ch2)], 0.5);

    // Past the shortest channel's end.
    pos = 995;
    count = 10;
    // From 995, only 5 frames remain before 1000, so count drops to 5 and the call returns true
    // for the end. Slot 4 holds frame 999 of ch2, which is 249.75.
    EXPECT_TRUE(f.get_data(out.data(), pos, count, false));
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(out[2 * 4 + size_t(ch2)], 999 * 0.25);
    pos = 995;
    count = 10;
    // With wrapping on, all 10 frames are delivered: 995 to 999 and then 0 to 4. pos ends at 5,
    // and slot 5 holds frame 0 again.
    EXPECT_FALSE(f.get_data(out.data(), pos, count, true));
    EXPECT_EQ(count, 10u);
    EXPECT_EQ(pos, 5u);
    EXPECT_EQ(out[2 * 5 + size_t(ch2)], 0.0) << "frame 0 again";
}

TEST(mera, the_users_sidecar_survives_reopening)
{
    QTemporaryDir dir;
    const QString path = write_fixture(dir);
    {
        player_file_mera f(nullptr, path);
        std::vector<std::pair<double, double>> ranges{{0.25, 0.5}};
        // 0.25 to 0.5 s at 1000 Hz; these come back as frame indices 250 to 500.
        f.set_ranges(ranges.begin(), ranges.end());
        const int ch2 = find_channel(f, "ch2");
        auto info = f.file_info()->channel_info(ch2);
        info["gain"] = 2.0;
        f.file_info()->set_channel_info(ch2, info, false);
        f.file_info()->set_color(ch2, 0x00ff00, false);
        // All of these edits are read back after this player is destroyed and the file is
        // reopened.
        f.file_info()->set_comment("mine", true);
    }
    // The sidecar bytes are kept so the reopen below can be checked to leave them unchanged.
    const QByteArray saved = read_file(path + ".info");
    player_file_mera f(nullptr, path);
    EXPECT_EQ(read_file(path + ".info"), saved) << "nothing changed, nothing written";
    EXPECT_EQ(f.channels(), 2);
    EXPECT_EQ(f.file_info()->comment(), "mine");
    const int ch2 = find_channel(f, "ch2");
    EXPECT_EQ(f.file_info()->color(ch2), 0x00ff00);
    EXPECT_EQ(f.file_info()->channel_info(ch2)["gain"].toDouble(), 2.0);
    std::vector<std::pair<size_t, size_t>> stored;
    f.get_ranges_indices(std::back_inserter(stored));
    EXPECT_EQ(stored, (std::vector<std::pair<size_t, size_t>>{{250, 500}}));
}

// Headers that would divide by zero, leave channels empty, reach out of
// their folder or loop: each opens in time with the channels that are sound.
TEST(mera, unusable_groups_are_left_out)
{
    // Each case is the name of the only group, its key lines, and the number of channels that
    // should open.
    struct
    {
        const char* group;
        const char* keys;
        int channels;
    } cases[] = {
        {"a", "Freq = 1000\nYFormat = X0", 0},
        {"a", "Freq = 1000\nYFormat = I0", 0},
        {"a", "Freq = 1000\nYFormat = Q4", 0},
        {"a", "Freq = 1000\nYFormat = I16", 0},
        {"a", "Freq = 1000", 0},
        {"a", "Freq = 0\nYFormat = I2", 0},
        {"a", "Freq = -5\nYFormat = I2", 0},
        {"a", "Freq = nan\nYFormat = I2", 0},
        {"..", "Freq = 1000\nYFormat = I2", 0},
        {"sub/a", "Freq = 1000\nYFormat = I2", 0},
        {"..\\a", "Freq = 1000\nYFormat = I2", 0},
        {"missing", "Freq = 1000\nYFormat = I2", 0},
        {"a", "Freq = 1000\nYFormat = u2\nk0 = 3", 1},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        // Data exists both beside the header and in sub/, so the path-like group names are left
        // out for their names and not because their data is missing.
        QDir(dir.path()).mkdir("sub");
        write_file(dir.filePath("a.dat"), i2({1, 2, 3, 4}));
        write_file(dir.filePath("sub/a.dat"), i2({1, 2, 3, 4}));
        write_file(dir.filePath("x.mera"), QByteArray("[") + c.group + "]\n" + c.keys + "\n");
        const QString path = dir.filePath("x.mera");
        const int expected = c.channels;
        // Each open gets 5 s on a thread of its own, so a header that loops fails the case instead
        // of hanging the run.
        EXPECT_TRUE(ends_within(std::chrono::seconds(5), [path, expected] {
            player_file_mera f(nullptr, path);
            EXPECT_TRUE(f.is_ok());
            EXPECT_EQ(f.channels(), expected);
            EXPECT_TRUE(std::isfinite(f.time()));
            std::vector<double> out(8, -1.0);
            size_t pos = 0, count = 4;
            // Wrapping is asked for only when there are no channels, and even then the read has to
            // report its end. With one channel, the 4 frames read are exactly the whole file.
            EXPECT_TRUE(f.get_data(out.data(), pos, count, expected == 0));
            if (expected == 1) {
                EXPECT_EQ(count, 4u);
                EXPECT_EQ(out[0], 3.0) << "no k1: every sample reads as k0";
            }
        })) << c.group << " " << c.keys;
    }
}
