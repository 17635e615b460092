/*
 * Checks player_info_file, the JSON sidecar kept at a recording's path plus .info. A missing or
 * unusable sidecar reads as empty and gives default answers. Channel entries resolve through their
 * parent links to an input. Edits stay in memory until a setter's last argument is true, which
 * writes the whole document. Ranges are stored sorted, and a failed save is logged.
 */
#include "recording_fixtures.h"

#include "hw/player_info_file.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace varn::test;
using varn::hw::player_info_file;

TEST(player_info_file, missing_or_unusable_sidecar_reads_as_empty)
{
    QTemporaryDir dir;
    const QString rec = dir.filePath(QStringLiteral("rec.wav"));
    // With empty content no file is written. The other two give a sidecar that is not JSON and one
    // whose top level is an array rather than an object.
    for (const char* content : {"", "not json {", "[1, 2]"}) {
        QFile::remove(rec + QStringLiteral(".info"));
        if (*content)
            write_file(rec + QStringLiteral(".info"), content);
        player_info_file info(rec);
        EXPECT_EQ(info.path(), rec + QStringLiteral(".info"));
        EXPECT_TRUE(info.data().isEmpty()) << content;
        EXPECT_EQ(info.channels(), 0);
        // The default name is input plus the index, even for an index with no channel entry.
        EXPECT_EQ(info.channel(2), QStringLiteral("input 2"));
        EXPECT_EQ(info.color(0), 0);
        EXPECT_TRUE(info.get_root(0).isEmpty());
        std::vector<player_info_file::range> ranges;
        info.get_ranges(std::back_inserter(ranges));
        EXPECT_TRUE(ranges.empty());
    }
}

TEST(player_info_file, channels_roots_and_edits_survive_a_reload)
{
    QTemporaryDir dir;
    const QString rec = dir.filePath(QStringLiteral("rec.wav"));
    const QJsonObject input{{"node", "varn::hw::analog_input"}, {"gain", 2}, {"name", "in"}};
    const QJsonObject derived{{"name", ""}, {"node", "varn::math::moving::avg"}, {"parent", input}};
    const QJsonObject plain{{"name", "b"}, {"color", 5}, {"unit", "mm"}, {"node", "varn::analog_data"}};
    write_file(rec + ".info", QJsonDocument(QJsonObject{{"hw", QJsonObject{{"name", "dev"},
                                                                            {"rate", 1000},
                                                                            {"channels", QJsonArray{derived, plain}}}},
                                                        {"comment", "c"}})
                                  .toJson());
    player_info_file info(rec);
    EXPECT_EQ(info.device(), QStringLiteral("dev"));
    EXPECT_EQ(info.channels(), 2);
    EXPECT_EQ(info.channel(0), QStringLiteral("input 0")) << "an empty name is the default one";
    // get_root follows parent links to the analog_input node. A chain without one, like the plain
    // channel's, gives an empty object.
    EXPECT_EQ(info.get_root(0), input) << "a derived channel resolves to its input";
    EXPECT_TRUE(info.get_root(1).isEmpty());
    EXPECT_EQ(info.unit(1), QStringLiteral("mm"));
    EXPECT_TRUE(info.channel_info(2).isEmpty());

    info.set_channel_info(7, QJsonObject{{"name", "x"}}, false);
    EXPECT_EQ(info.channels(), 2) << "an index past the list changes nothing";
    info.set_color(1, 9, false);
    info.set_device(QStringLiteral("renamed"), false);
    // Only this last call passes true, yet the reload below sees all three edits, so a save writes
    // every pending change. The out-of-range set_channel_info added nothing to write.
    info.set_rate(500.0, true);

    player_info_file again(rec);
    EXPECT_EQ(again.color(1), 9);
    EXPECT_EQ(again.device(), QStringLiteral("renamed"));
    EXPECT_EQ(again.data()["hw"]["rate"].toDouble(), 500.0);
    // Comparing the whole entry shows that the edits to other channels and keys left this one byte
    // for byte as written.
    EXPECT_EQ(again.channel_info(0), derived) << "untouched keys keep their values";
    EXPECT_EQ(again.comment(), QStringLiteral("c"));
}

TEST(player_info_file, ranges_are_stored_sorted_and_saved)
{
    QTemporaryDir dir;
    const QString rec = dir.filePath(QStringLiteral("rec.wav"));
    player_info_file info(rec);
    std::vector<player_info_file::range> ranges{{5, 6}, {1, 3}, {1, 2}};
    // Ranges sort by start, then by end, and the true argument saves them into a sidecar that did
    // not exist before.
    info.set_ranges(ranges.begin(), ranges.end(), true);
    const std::vector<player_info_file::range> sorted{{1, 2}, {1, 3}, {5, 6}};
    EXPECT_EQ(ranges, sorted) << "the caller's vector is sorted in place";
    std::vector<player_info_file::range> stored;
    player_info_file(rec).get_ranges(std::back_inserter(stored));
    EXPECT_EQ(stored, sorted);
}

TEST(player_info_file, a_sidecar_that_cannot_be_saved_is_reported)
{
    log_capture log;
    QTemporaryDir dir;
    // The folder gone never exists, so the save can only fail: it is logged once and no sidecar
    // appears.
    player_info_file info(dir.filePath(QStringLiteral("gone/rec.wav")));
    info.set_comment(QStringLiteral("c"), true);
    EXPECT_EQ(log.lines_matching(QStringLiteral("cannot save")), 1);
    EXPECT_FALSE(QFile::exists(info.path()));
}
