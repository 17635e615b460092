/*
 * Tests the process-wide logger. It writes each message as one line into numbered log_ files in a
 * folder, moves to the next file by size, escapes control characters, and keeps lines from many
 * threads whole and in order. It also replays the newest lines to a viewer on start or on request,
 * and holds lines back while a rotation fails. Writing happens on the logger's own thread, so each
 * test calls wait_for_log before reading files or spies. Each test closes the logger so the next
 * can initialise it on a new folder; initialising after shutdown is checked in a separate process.
 */
#include "core/logger.h"
#include "support/log_capture.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using varn::logger;
using varn::test::wait_for_log;

namespace {

// A missing file gives an empty list; the empty piece after the final line feed is dropped, so the
// count equals the number of lines written.
QStringList lines_of(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// An ASSERT here leaves only this helper, not the calling test.
void write_file(const QString& path, const QByteArray& content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Sorting by name puts log_10000 before log_9999; the tests that join files in this order only
// produce four-digit names.
QStringList log_files(const QString& dir)
{
    return QDir(dir).entryList({QStringLiteral("log_*")}, QDir::Files, QDir::Name);
}

// Captures the level, which may be empty, the tag and the text; the date must be two, two and four
// digits, and the time hh:mm:ss with milliseconds.
const QRegularExpression line_format(QStringLiteral(
    "^\\[(INFO|WARNING|ERROR|DEBUG|)\\]::\\[\\d\\d\\.\\d\\d\\.\\d{4}\\]::\\[\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\]::\\[([^\\]]*)\\]::(.*)$"));

} // namespace

TEST(logger, empty_folder_starts_log_0000_with_the_exact_line_format)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path() + QStringLiteral("/a/logs");
    QString error = QStringLiteral("unset");
    // The nested folder does not exist yet; success clears the error string.
    ASSERT_TRUE(logger::initChecked(dir, 10, logger::MB, 100, &error));
    EXPECT_EQ(error, QString());
    logger::info(QStringLiteral("varn"), QStringLiteral("is started"));
    logger::warning(QStringLiteral("adc"), QStringLiteral("lost buffer"));
    logger::error(QStringLiteral("t"), QStringLiteral("e"));
    logger::debug(QStringLiteral("t"), QStringLiteral("d"));
    // An unknown level writes an empty level name.
    logger::getInstance()->log(varn::log_level(7), QStringLiteral("x"), QStringLiteral("y"));
    // A queued call to log with no arguments writes the sixth line, an INFO line tagged FLUSH.
    QMetaObject::invokeMethod(logger::getInstance(), "log", Qt::QueuedConnection);
    wait_for_log();
    EXPECT_EQ(log_files(dir), QStringList{QStringLiteral("log_0000")});
    const auto lines = lines_of(dir + QStringLiteral("/log_0000"));
    ASSERT_EQ(lines.size(), 6);
    const QStringList expected_levels{QStringLiteral("INFO"), QStringLiteral("WARNING"), QStringLiteral("ERROR"),
                                      QStringLiteral("DEBUG"), QString(), QStringLiteral("INFO")};
    for (int i = 0; i < lines.size(); ++i) {
        const auto m = line_format.match(lines[i]);
        ASSERT_TRUE(m.hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(m.captured(1), expected_levels[i]);
    }
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("]::[varn]::is started")));
    EXPECT_TRUE(lines[5].endsWith(QStringLiteral("]::[FLUSH]::flush")));
    logger::close();
}

TEST(logger, continues_the_highest_file_or_starts_the_next)
{
    struct start_case
    {
        QStringList present;
        QString full; // this one is at the limit
        QString expected;
    };
    // The limit is 100 bytes, and a full file holds exactly 100. The highest number wins even when
    // it has more digits: log_10000 beats log_9999, which sorts before it by name. A full highest
    // file starts the next number, so 9999 goes on to 10000.
    const std::vector<start_case> cases{
        {{QStringLiteral("log_0003"), QStringLiteral("log_0012")}, QString(), QStringLiteral("log_0012")},
        {{QStringLiteral("log_0003"), QStringLiteral("log_0012")}, QStringLiteral("log_0012"), QStringLiteral("log_0013")},
        {{QStringLiteral("log_9999")}, QStringLiteral("log_9999"), QStringLiteral("log_10000")},
        {{QStringLiteral("log_10000"), QStringLiteral("log_9999")}, QString(), QStringLiteral("log_10000")},
        // Names that match the wildcard but not the pattern are not log files.
        {{QStringLiteral("log_0002"), QStringLiteral("log_12"), QStringLiteral("log_0050.txt"), QStringLiteral("log_abcd")},
         QString(), QStringLiteral("log_0002")},
    };
    for (const auto& c : cases) {
        QTemporaryDir tmp;
        for (const auto& name : c.present)
            write_file(tmp.filePath(name), name == c.full ? QByteArray(100, 'x') : QByteArray("x\n"));
        // Size 100 with unit B gives a 100-byte limit; a replay count of 0 sends nothing to the
        // viewer.
        ASSERT_TRUE(logger::initChecked(tmp.path(), 100, logger::B, 0, nullptr));
        logger::info(QStringLiteral("t"), QStringLiteral("marker"));
        wait_for_log();
        const auto lines = lines_of(tmp.filePath(c.expected));
        ASSERT_FALSE(lines.isEmpty()) << c.expected.toStdString();
        EXPECT_TRUE(lines.last().endsWith(QStringLiteral("::marker"))) << c.expected.toStdString();
        logger::close();
    }
}

TEST(logger, the_line_reaching_the_limit_stays_in_its_file)
{
    QTemporaryDir tmp;
    // One line of this text is exactly 60 bytes with its line feed.
    const QString text(60 - QStringLiteral("[INFO]::[01.01.2026]::[00:00:00.000]::[t]::\n").size(), QLatin1Char('a'));
    // With a 120-byte limit, two 60-byte lines reach it exactly and stay in log_0000; only the
    // third, finding the file full, goes to log_0001.
    ASSERT_TRUE(logger::initChecked(tmp.path(), 120, logger::B, 0, nullptr));
    for (int i = 0; i < 3; ++i)
        logger::info(QStringLiteral("t"), text);
    wait_for_log();
    EXPECT_EQ(lines_of(tmp.filePath(QStringLiteral("log_0000"))).size(), 2);
    EXPECT_EQ(QFileInfo(tmp.filePath(QStringLiteral("log_0000"))).size(), 120);
    EXPECT_EQ(lines_of(tmp.filePath(QStringLiteral("log_0001"))).size(), 1);
    logger::close();

    // Size 0: every line in a file of its own.
    QTemporaryDir tmp0;
    ASSERT_TRUE(logger::initChecked(tmp0.path(), 0, logger::B, 0, nullptr));
    for (int i = 0; i < 3; ++i)
        logger::info(QStringLiteral("t"), QString::number(i));
    wait_for_log();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lines_of(tmp0.filePath(QStringLiteral("log_000%1").arg(i))).size(), 1);
    logger::close();
}

TEST(logger, control_characters_cannot_forge_lines)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(logger::initChecked(tmp.path(), 10, logger::MB, 0, nullptr));
    // Both the tag and the text carry line breaks and other control characters.
    logger::info(QStringLiteral("ta\ng"),
                 QStringLiteral("first\n[ERROR]::[01.01.2026]::[00:00:00.000]::[x]::forged\r\t\x01") + QChar(0x2028));
    wait_for_log();
    const auto lines = lines_of(tmp.filePath(QStringLiteral("log_0000")));
    ASSERT_EQ(lines.size(), 1);
    // Each character is written as a backslash escape: \n, \r, \t, \x01, and U+2028 as \x2028. The
    // forged header therefore stays inside the single line.
    EXPECT_TRUE(lines[0].endsWith(
        QStringLiteral("]::[ta\\ng]::first\\n[ERROR]::[01.01.2026]::[00:00:00.000]::[x]::forged\\r\\t\\x01\\x2028")))
        << lines[0].toStdString();
    logger::close();
}

TEST(logger, lines_from_many_threads_stay_whole_and_in_order)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(logger::initChecked(tmp.path(), 10, logger::MB, 0, nullptr));
    constexpr int threads = 8;
    constexpr int per_thread = 10000;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < per_thread; ++i)
                logger::info(QStringLiteral("thread %1").arg(t), QStringLiteral("line %1 of thread %2").arg(i).arg(t));
        });
    for (auto& w : writers)
        w.join();
    wait_for_log();
    QStringList all;
    for (const auto& f : log_files(tmp.path()))
        all += lines_of(tmp.filePath(f));
    ASSERT_EQ(all.size(), threads * per_thread);
    std::vector<int> next(threads, 0);
    const QRegularExpression body(QStringLiteral("^line (\\d+) of thread (\\d+)$"));
    // Each line must parse, carry its thread's tag and continue that thread's count by one, so no
    // line is split or reordered within its thread.
    for (const auto& line : all) {
        const auto m = line_format.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        const auto b = body.match(m.captured(3));
        ASSERT_TRUE(b.hasMatch()) << line.toStdString();
        const int t = b.captured(2).toInt();
        ASSERT_EQ(m.captured(2), QStringLiteral("thread %1").arg(t));
        ASSERT_EQ(b.captured(1).toInt(), next[size_t(t)]++);
    }
    logger::close();
}

TEST(logger, replay_gives_the_newest_lines_across_files)
{
    QTemporaryDir tmp;
    // Builds a well-formed INFO line whose text is i.
    auto line = [](int i) { return QStringLiteral("[INFO]::[01.02.2026]::[10:00:00.000]::[t]::%1\n").arg(i).toUtf8(); };
    QByteArray first, second;
    for (int i = 0; i < 3; ++i)
        first += line(i);
    for (int i = 3; i < 6; ++i)
        second += line(i);
    second += "not a log line\r\n";
    write_file(tmp.filePath(QStringLiteral("log_0001")), first);
    // log_0002 starts with a 20000-byte line and ends with a line that does not parse; log_99 does
    // not match the file pattern and is ignored.
    write_file(tmp.filePath(QStringLiteral("log_0002")), QByteArray(20000, 'y') + '\n' + second);
    write_file(tmp.filePath(QStringLiteral("log_99")), line(99));

    auto instance = logger::getInstance();
    QSignalSpy reset(instance, &logger::sgn_reset_viewer);
    QSignalSpy viewer(instance, &logger::sgn_send_to_viewer);
    ASSERT_TRUE(logger::initChecked(tmp.path(), 10, logger::MB, 6, nullptr));
    // The viewer is reset once, before the replay.
    EXPECT_EQ(reset.count(), 1);
    // Six lines wanted: the unparsable one counts but is not shown, the long
    // line and the newest five below it (two files) are taken.
    QStringList texts;
    for (const auto& args : viewer)
        texts << args.at(4).toString();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")}));
    ASSERT_FALSE(viewer.isEmpty());
    // Each replayed line arrives split into level, date, time, tag and text.
    EXPECT_EQ(viewer.at(0).at(0).toString(), QStringLiteral("INFO"));
    EXPECT_EQ(viewer.at(0).at(1).toString(), QStringLiteral("01.02.2026"));
    EXPECT_EQ(viewer.at(0).at(2).toString(), QStringLiteral("10:00:00.000"));
    EXPECT_EQ(viewer.at(0).at(3).toString(), QStringLiteral("t"));

    viewer.clear();
    // Asking again replays the same four lines once the log thread has run the request.
    instance->slt_get_last_string();
    wait_for_log();
    EXPECT_EQ(viewer.count(), 4) << "the replay on request, re-posted to the log thread";
    logger::close();

    viewer.clear();
    // A replay count of 0 sends nothing.
    ASSERT_TRUE(logger::initChecked(tmp.path(), 10, logger::MB, 0, nullptr));
    EXPECT_EQ(viewer.count(), 0);
    logger::close();
}

namespace {

// Atomic because the message handler may run on the log thread.
std::atomic<int> logger_warnings{0};

// Counts only warnings that start with [LOGGER]; every other message is dropped while this handler
// is installed.
void count_logger_warnings(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    if (type == QtWarningMsg && msg.startsWith(QStringLiteral("[LOGGER]")))
        logger_warnings.fetch_add(1);
}

} // namespace

TEST(logger, a_failed_rotation_is_reported_once_and_loses_nothing)
{
    QTemporaryDir tmp;
    // The next file's name is taken by a directory, so the rotation cannot
    // open it (running as root, permissions would not stop us).
    ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral("log_0001")));
    // With a 50-byte limit every line here is longer, so log_0000 is full after the first line.
    // Each later line needs log_0001, and the directory blocks it.
    ASSERT_TRUE(logger::initChecked(tmp.path(), 50, logger::B, 0, nullptr));
    auto instance = logger::getInstance();
    QSignalSpy viewer(instance, &logger::sgn_send_to_viewer);
    logger_warnings = 0;
    auto previous = qInstallMessageHandler(count_logger_warnings);
    for (int i = 0; i < 5; ++i)
        logger::info(QStringLiteral("t"), QStringLiteral("line %1 with enough text to pass fifty bytes").arg(i));
    wait_for_log();
    qInstallMessageHandler(previous);
    EXPECT_EQ(logger_warnings.load(), 1);
    int reports = 0;
    for (const auto& args : viewer)
        reports += args.at(3).toString() == QLatin1String("logger") ? 1 : 0;
    EXPECT_EQ(reports, 1);
    // The other four lines are held, not dropped.
    EXPECT_EQ(lines_of(tmp.filePath(QStringLiteral("log_0000"))).size(), 1);

    // Once the name is free again, the kept lines are written first.
    ASSERT_TRUE(QDir(tmp.path()).rmdir(QStringLiteral("log_0001")));
    logger::info(QStringLiteral("t"), QStringLiteral("line 5 with enough text to pass fifty bytes"));
    wait_for_log();
    QStringList written;
    for (const auto& f : log_files(tmp.path()))
        written += lines_of(tmp.filePath(f));
    ASSERT_EQ(written.size(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(written[i].contains(QStringLiteral("line %1 ").arg(i))) << written[i].toStdString();
    logger::close();
}

TEST(logger, init_after_shutdown_fails)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "death tests fork a multi-threaded process, which thread sanitizer refuses";
#endif
    // The threadsafe style re-runs the test binary for the child, so the shutdown happens only
    // there and the other tests keep a usable logger.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 0 only if initialising after shutdown fails with the exact message and
    // the later line leaves log_0000 empty or absent.
    EXPECT_EXIT(
        {
            QTemporaryDir tmp;
            logger::init(tmp.path(), 1, logger::MB, 0);
            logger::shutdown();
            QString error;
            const bool ok = logger::initChecked(tmp.path(), 1, logger::MB, 0, &error);
            logger::info(QStringLiteral("t"), QStringLiteral("after shutdown"));
            const bool silent = QFileInfo(tmp.filePath(QStringLiteral("log_0000"))).size() == 0;
            std::exit(!ok && silent && error == QStringLiteral("[LOGGER] Logger has already been shut down.") ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
