/*
 * Screenshots the program running on a private virtual X server and counts pixels of known colours
 * in known rectangles to judge what it painted. write_workspace builds a main window in this
 * process, puts it and its two docks at fixed rectangles and saves that as the installation's
 * workspace. run_and_grab starts the program on a fresh server, grabs the screen repeatedly until
 * a caller's predicate accepts an image, saves it as a PNG beside the test binary and stops the
 * program with SIGTERM. The test does this twice, the second time after writing a user style
 * sheet, and compares colours.
 */
#include "installation.h"

#include "app/config_dock.h"
#include "app/log_dock.h"
#include "app/main_window.h"

#include "support/time_limit.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>

namespace {

using varn::test::installation;

// A virtual X server on a display it chose itself, stopped with the object.
class xvfb
{
public:
    xvfb()
    {
        _server.setProgram(QStringLiteral("Xvfb"));
        // With -displayfd 1 the server picks a free display number itself and writes it as one
        // line on its standard output, which the constructor reads.
        _server.setArguments({"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        _server.start();
        if (!_server.waitForStarted(10000))
            return;
        // Waits for that line or for the server to exit; if neither the line nor the number
        // arrives, _display stays empty and run_and_grab reports a failure instead of starting the
        // program.
        varn::test::wait_until([&] { return _server.canReadLine() || _server.state() != QProcess::Running; },
                               30000);
        const QByteArray number = _server.readLine().trimmed();
        if (!number.isEmpty())
            _display = QStringLiteral(":") + QString::fromLatin1(number);
    }
    ~xvfb()
    {
        _server.terminate();
        _server.waitForFinished(10000);
    }
    const QString& display() const { return _display; }

private:
    QProcess _server;
    QString _display;
};

QImage grab(const QString& display, const QString& file)
{
    QProcess grabber;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    grabber.setProcessEnvironment(env);
    // The grabber named by the VARN_XCB_GRAB macro is run against the given display and is
    // expected to write a PPM to file; if it fails or exceeds 30 s the returned image is null,
    // which the polling in run_and_grab treats as not painted yet.
    grabber.start(QStringLiteral(VARN_XCB_GRAB), {file});
    grabber.waitForFinished(30000);
    return QImage(file, "PPM");
}

// Counts pixels in area, clipped to the image, whose red, green and blue each lie within tolerance
// of color; with the default 6, 0x5c5c5c counts for 0x606060 (difference 4) but 0x585858
// (difference 8) does not.
int count(const QImage& image, QRgb color, const QRect& area, int tolerance = 6)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += std::abs(qRed(p) - qRed(color)) <= tolerance && std::abs(qGreen(p) - qGreen(color)) <= tolerance &&
                 std::abs(qBlue(p) - qBlue(color)) <= tolerance;
        }
    return n;
}

// Where the workspace puts the windows on the 1280 × 1024 screen.
const QRect window_area(20, 20, 900, 600);
// The three rectangles do not overlap, with gaps of 20 and 30 pixels, so a count in one area is
// never fed by another.
const QRect config_area(940, 20, 320, 600);
const QRect log_area(20, 650, 1240, 350);

// A workspace that shows the main window with both docks floating beside
// it and a running generator of three channels, made by the window itself.
void write_workspace(const QString& path)
{
    varn::test::private_settings settings;
    // Built with private settings in this test process only to lay out the window and serialise it
    // into the workspace file.
    main_window w(nullptr, QDir::tempPath() + QStringLiteral("/no tools here"));
    const QString generator = settings.folder() + QStringLiteral("/generator.varn");
    ASSERT_TRUE(varn::test::write_file(generator, "<varn><config><devices><device node=\"varn::device\" "
                                                  "type=\"generator\" id=\"gen\" rate=\"1000\" count_ai=\"3\" "
                                                  "is_running=\"1\"/></devices></config></varn>"));
    // Loading the generator first puts a running generator into the written workspace, which the
    // screenshot later looks for as a green status icon.
    ASSERT_TRUE(w.load_workspace_file(generator));
    w.setGeometry(window_area);
    w.show();
    for (auto [dock, area] : {std::pair<QDockWidget*, QRect>{w.configuration(), config_area},
                              std::pair<QDockWidget*, QRect>{w.log(), log_area}}) {
        dock->show();
        dock->setGeometry(area);
    }
    // The workspace's folder may not exist yet in a fresh installation, so it is created before
    // writing.
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_TRUE(w.write_workspace_file(path));
}

struct shown
{
    QImage image;
    QString file;
};

// Runs the program on its own X server and grabs the screen once
// `painted` holds (or after 30 s).
shown run_and_grab(const installation& varn, const QString& name, const std::function<bool(const QImage&)>& painted)
{
    xvfb server;
    if (server.display().isEmpty()) {
        ADD_FAILURE() << "Xvfb did not start";
        return {};
    }
    QProcessEnvironment env;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), server.display());
    auto p = varn.start(env);
    // The same installation is run twice, so the test waits for one more started line than were
    // already logged, not for the first.
    const int before = varn.log().filter("is started").size();
    EXPECT_TRUE(varn.wait_for_log(QStringLiteral("is started"), before + 1))
        << p->readAllStandardError().toStdString();
    shown result;
    // Saved next to the test binary so a failed check can be inspected; each failure message
    // points to it.
    result.file = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    const QString ppm = varn.home() + QStringLiteral("/screen.ppm");
    // Polls for up to 30 s; on timeout result.image holds the last grab, possibly null, which the
    // caller catches with ASSERT_FALSE.
    varn::test::wait_until(
        [&] {
            result.image = grab(server.display(), ppm);
            return !result.image.isNull() && painted(result.image);
        },
        30000);
    QFile::remove(ppm);
    result.image.save(result.file);
    EXPECT_TRUE(varn::test::stop(*p, SIGTERM));
    EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    return result;
}

TEST(program_screenshot, main_window_with_its_docks_under_xvfb)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed (scripts/deps.sh installs it)";
    installation varn;
    write_workspace(varn.workspace());

    // Painted once the tool bar and the log's header are there.
    const shown built_in = run_and_grab(varn, QStringLiteral("varn_main_window_xcb.png"), [](const QImage& i) {
        // Ready once more than 5000 tool bar grey pixels fill the window area and more than 500
        // blue header pixels show in the log.
        return count(i, qRgb(0x60, 0x60, 0x60), window_area) > 5000 && count(i, qRgb(0x06, 0x7f, 0xff), log_area) > 500;
    });
    const QImage& image = built_in.image;
    ASSERT_FALSE(image.isNull());
    const std::string see = "see " + built_in.file.toStdString();
    const QRect tool_bar(window_area.left(), window_area.top(), window_area.width(), 60);
    // Skips 80 pixels at the top and 40 at the bottom of the window: 900 × 480, so the background
    // check needs more than 216000 pixels of #323232.
    const QRect below_tool_bar = window_area.adjusted(0, 80, 0, -40);
    EXPECT_GT(count(image, qRgb(0x32, 0x32, 0x32), below_tool_bar), below_tool_bar.width() * below_tool_bar.height() / 2)
        << "main window background; " << see;
    EXPECT_GT(count(image, qRgb(0x60, 0x60, 0x60), tool_bar), 10000) << "tool bar; " << see;
    EXPECT_GT(count(image, qRgb(0x06, 0x7f, 0xff), tool_bar), 200) << "the Tools button; " << see;
    EXPECT_GT(count(image, qRgb(0x06, 0x7f, 0xff), log_area.adjusted(0, 0, 0, -250)), 3000)
        << "blue header sections of the log; " << see;
    // The docks' own title bars: grey with the title in white.
    for (const QRect& dock : {config_area, log_area}) {
        const QRect title(dock.topLeft(), QSize(dock.width(), 40));
        EXPECT_GT(count(image, qRgb(0x60, 0x60, 0x60), title), dock.width() * 10) << "dock title bar; " << see;
        EXPECT_GT(count(image, qRgb(0xff, 0xff, 0xff), title, 40), 30) << "dock title; " << see;
    }

    // The running generator in the configuration tree: its green status icon.
    int green = 0;
    // Any clearly green pixel counts, not one exact colour, in the top 120 rows of the
    // configuration dock where the generator's row is placed.
    for (int y = config_area.top(); y < config_area.top() + 120; ++y)
        for (int x = config_area.left(); x < config_area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            green += qGreen(p) > 150 && qRed(p) < 120 && qBlue(p) < 120;
        }
    EXPECT_GT(green, 30) << "the running generator; " << see;

    // A user style sheet replaces the built-in one.
    ASSERT_TRUE(varn::test::write_file(varn.config() + "/Zandrel/VARN/styles.css",
                                       "QMainWindow { background-color: #00ff00; }"));
    const shown user = run_and_grab(varn, QStringLiteral("varn_main_window_user_style_xcb.png"),
                                    [](const QImage& i) { return count(i, qRgb(0, 0xff, 0), window_area) > 100000; });
    ASSERT_FALSE(user.image.isNull());
    EXPECT_GT(count(user.image, qRgb(0, 0xff, 0), below_tool_bar), below_tool_bar.width() * below_tool_bar.height() / 2)
        << "see " << user.file.toStdString();
    // Not a single pixel of the built-in background may remain, which shows the user sheet is not
    // merged with the built-in one.
    EXPECT_EQ(count(user.image, qRgb(0x32, 0x32, 0x32), below_tool_bar), 0);
}

} // namespace
