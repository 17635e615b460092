/*
 * Tests the recorder chart's static cache settings and its cache clearing. cache_path overrides
 * the cache folder, and get_cache_path falls back to the first standard cache location while it is
 * empty. clear_cache deletes only top-level files whose name is exactly 40 lowercase hex digits,
 * an underscore, a decimal level and ".cache". It leaves other names, subfolders and directories
 * alone, and it neither empties nor creates a folder that is missing. cache_folder points the
 * static at a test folder and restores it afterwards, so one test's folder does not reach the
 * others.
 */
#include "gui/recorder/chart/chart.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace varn::test {
namespace {

using cache_chart = gui::recorder::chart::chart;

// Sets the cache folder for the life of the object.
struct cache_folder
{
    // Saves the old value before overwriting it, so the destructor restores it even when an
    // assertion ends the test early.
    explicit cache_folder(const QString& path) : previous(cache_chart::cache_path) { cache_chart::cache_path = path; }
    ~cache_folder() { cache_chart::cache_path = previous; }
    QString previous;
};

void touch(const QString& path)
{
    QFile f(path);
    // An ASSERT in a void helper returns only from touch; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x");
}

TEST(recorder_cache, defaults_and_the_folder_in_use)
{
    // Checks the defaults while no cache_folder is alive; earlier tests restore the static, so it
    // is still empty here.
    EXPECT_TRUE(cache_chart::cache_path.isEmpty());
    EXPECT_EQ(cache_chart::caching_depth, 10);
    EXPECT_EQ(cache_chart::get_cache_path(), QStandardPaths::standardLocations(QStandardPaths::CacheLocation).value(0));
    cache_folder folder(QStringLiteral("/somewhere/else"));
    EXPECT_EQ(cache_chart::get_cache_path(), QStringLiteral("/somewhere/else"));
}

TEST(recorder_cache, clear_cache_deletes_only_files_named_as_cache_files)
{
    QTemporaryDir dir;
    const QString hex = QStringLiteral("da39a3ee5e6b4b0d3255bfef95601890afd80709");
    // Levels 0 and 12 show that a level may have more than one digit.
    const QStringList deleted{hex + QStringLiteral("_0.cache"), hex + QStringLiteral("_12.cache")};
    const QStringList kept{
        hex.toUpper() + QStringLiteral("_0.cache"),   // not lower case
        hex.left(39) + QStringLiteral("_0.cache"),    // 39 digits
        hex + QStringLiteral("0_1.cache"),            // 41 digits
        hex + QStringLiteral("_.cache"),              // no level
        hex + QStringLiteral("_a.cache"),             // level not a number
        hex + QStringLiteral("_0.cache.bak"),
        QStringLiteral("project.cache"),              // another program's cache
        QStringLiteral("notes.txt"),
    };
    for (const auto& name : deleted + kept)
        touch(dir.filePath(name));
    // Neither subfolders nor a folder with a cache file's name.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("sub")));
    // A matching file inside a subfolder must survive, so only the top level is scanned.
    touch(dir.filePath(QStringLiteral("sub/") + deleted[0]));
    // A directory with a valid cache file name must survive too, so only files are deleted.
    ASSERT_TRUE(QDir(dir.path()).mkpath(hex + QStringLiteral("_3.cache")));

    cache_folder folder(dir.path());
    cache_chart::clear_cache();
    for (const auto& name : deleted)
        EXPECT_FALSE(QFile::exists(dir.filePath(name))) << name.toStdString();
    for (const auto& name : kept)
        EXPECT_TRUE(QFile::exists(dir.filePath(name))) << name.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("sub/") + deleted[0])));
    EXPECT_TRUE(QDir(dir.filePath(hex + QStringLiteral("_3.cache"))).exists());
}

TEST(recorder_cache, a_missing_folder_deletes_nothing_and_is_not_made)
{
    QTemporaryDir dir;
    // The path lies inside a fresh temporary folder, so it surely does not exist beforehand.
    const QString missing = dir.filePath(QStringLiteral("missing"));
    cache_folder folder(missing);
    cache_chart::clear_cache();
    EXPECT_FALSE(QDir(missing).exists());
}

} // namespace
} // namespace varn::test
