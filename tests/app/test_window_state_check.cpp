#include "app_fixtures.h"

#include "app/config_dock.h"
#include "app/main_window.h"
#include "app/window_state_check.h"

#include "support/time_limit.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QToolBar>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <random>

namespace {

using varn::app::window_geometry_fault;
using varn::app::window_state_fault;
using namespace std::chrono_literals;

// Found by the workspace fuzz test with random seeds: a tool bar line whose
// count of tool bars became 201 million in a six-byte tail. Qt's reader
// walks every one of them past the end of the data, which takes minutes.
const QByteArray hanging_state = QByteArray::fromHex("000000ff00000000"
                                                     "fc" // tool bars
                                                     "00000001" // one line
                                                     "00000002" // in the top area
                                                     "0c040000" // of 201 million tool bars
                                                     "0400");

// Found the same way: the window's rectangle grew two million pixels wide.
// restoreGeometry takes it as it is, and painting that window keeps the
// program busy for a minute.
const QByteArray wide_geometry = QByteArray::fromHex("01d9d0cb00030000" // magic, version 3.0
                                                     "000000000000000000000323" "0000025b" // frame
                                                     "00000002000000020000032100000259" // normal
                                                     "00000000" "00" "00" "00000320" // screen
                                                     "00000002000000000020032100000259"); // window

// The check's answer, or nothing when it takes more than five seconds.
std::optional<QString> within_time(std::function<QString()> check)
{
    auto fault = std::make_shared<QString>();
    if (!varn::test::ends_within(5s, [fault, check = std::move(check)] { *fault = check(); }))
        return std::nullopt;
    return *fault;
}

QRect desktop()
{
    QRect all;
    for (const QScreen* screen : QGuiApplication::screens())
        all |= screen->geometry();
    return all;
}

// A window with five named docks and three tool bars, laid out by `arrange`.
struct docked_window
{
    QMainWindow window;
    QDockWidget* docks[5];
    QToolBar* bars[3];

    docked_window()
    {
        window.setCentralWidget(new QWidget);
        for (int i = 0; i < 5; ++i) {
            docks[i] = new QDockWidget(&window);
            docks[i]->setObjectName(QStringLiteral("dock_%1").arg(i));
            docks[i]->setWidget(new QWidget);
        }
        for (int i = 0; i < 3; ++i) {
            bars[i] = new QToolBar(&window);
            bars[i]->setObjectName(QStringLiteral("bar_%1").arg(i));
            bars[i]->addAction(QStringLiteral("action"));
        }
        window.resize(900, 700);
        window.show();
    }
};

// A state whose left dock area is a run holding a run holding a run...
// `depth` times over, down to an empty one. Qt reads it recursively.
QByteArray nested_state(int depth)
{
    auto word = [](quint32 v) { return QByteArray::fromHex(QByteArray::number(v, 16).rightJustified(8, '0')); };
    QByteArray state = word(0xff) + word(0) + char(0xfd) + word(1) + word(0) + QByteArray(8, 0);
    for (int i = 0; i < depth; ++i)
        state += char(0xfc) + QByteArray(1, char(i % 2 ? Qt::Horizontal : Qt::Vertical)) + word(1) + char(0xfc)
            + QByteArray(16, 0);
    state += char(0xfc) + QByteArray(1, char(Qt::Vertical)) + word(0);
    // The central widget's size and the four corners' areas.
    return state + QByteArray(8, 0) + word(Qt::TopDockWidgetArea) + word(Qt::TopDockWidgetArea)
        + word(Qt::BottomDockWidgetArea) + word(Qt::BottomDockWidgetArea);
}

using arrangement = std::function<void(docked_window&)>;

void plain_docks(docked_window& w)
{
    w.window.addToolBar(w.bars[0]);
    w.window.addDockWidget(Qt::LeftDockWidgetArea, w.docks[0]);
    w.window.addDockWidget(Qt::RightDockWidgetArea, w.docks[1]);
    w.window.addDockWidget(Qt::BottomDockWidgetArea, w.docks[2]);
    w.window.addDockWidget(Qt::TopDockWidgetArea, w.docks[3]);
}

// Splits across and along, a group of tabs inside a split, a hidden dock and
// a floating one, tool bars on two lines and a vertical one.
void nested_docks(docked_window& w)
{
    w.window.addToolBar(Qt::TopToolBarArea, w.bars[0]);
    w.window.addToolBarBreak(Qt::TopToolBarArea);
    w.window.addToolBar(Qt::TopToolBarArea, w.bars[1]);
    w.window.addToolBar(Qt::LeftToolBarArea, w.bars[2]);
    w.window.addDockWidget(Qt::LeftDockWidgetArea, w.docks[0]);
    w.window.addDockWidget(Qt::LeftDockWidgetArea, w.docks[1]);
    w.window.splitDockWidget(w.docks[0], w.docks[2], Qt::Horizontal);
    w.window.splitDockWidget(w.docks[2], w.docks[3], Qt::Vertical);
    w.window.tabifyDockWidget(w.docks[3], w.docks[4]);
    w.docks[1]->setFloating(true);
    w.docks[2]->hide();
}

void tool_bars_only(docked_window& w)
{
    w.window.addToolBar(Qt::BottomToolBarArea, w.bars[0]);
    w.window.addToolBar(Qt::RightToolBarArea, w.bars[1]);
    w.bars[2]->hide();
}

// Every state Qt writes passes the check and is restored by Qt into a
// fresh window of the same docks.
TEST(window_state_check, accepts_every_layout_qt_saves)
{
    const struct
    {
        const char* name;
        arrangement arrange;
    } cases[] = {
        {"empty window", [](docked_window&) {}},
        {"one dock per area", plain_docks},
        {"nested splits and tabs", nested_docks},
        {"tool bars only", tool_bars_only},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        docked_window saved;
        c.arrange(saved);
        varn::test::settle_events();
        const QByteArray state = saved.window.saveState();
        EXPECT_EQ(window_state_fault(state), QString());
        EXPECT_EQ(window_state_fault(saved.window.saveState(7), 7), QString());

        docked_window restored;
        ASSERT_TRUE(restored.window.restoreState(state));
        varn::test::settle_events();
        EXPECT_EQ(window_state_fault(restored.window.saveState()), QString());
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(restored.window.dockWidgetArea(restored.docks[i]), saved.window.dockWidgetArea(saved.docks[i]))
                << "dock " << i;
    }
}

// Damage of each kind is refused, and quickly.
TEST(window_state_check, refuses_damaged_states)
{
    docked_window w;
    nested_docks(w);
    varn::test::settle_events();
    const QByteArray good = w.window.saveState();
    ASSERT_EQ(window_state_fault(good), QString());
    const int docks_at = good.indexOf(char(0xfd), 8);
    ASSERT_EQ(docks_at, 8) << "the dock section follows the version";

    auto with_int = [&](int at, quint32 value) {
        QByteArray b = good;
        for (int k = 0; k < 4; ++k)
            b[at + k] = char(value >> (24 - 8 * k));
        return b;
    };
    const struct
    {
        const char* name;
        QByteArray state;
    } cases[] = {
        {"a tool bar count of 201 million", hanging_state},
        {"a dock area count of 2^31-1", with_int(docks_at + 1, 0x7fffffff)},
        {"dock area number 7", with_int(docks_at + 5, 7)},
        {"a negative dock count", with_int(docks_at + 5 + 4 + 8 + 2, 0xffffffff)},
        {"cut in the middle of a dock's name", good.left(docks_at + 34)},
        {"one stray byte at the end", good + char(0xfd)},
        {"another version", with_int(4, 1)},
        {"no version marker", with_int(0, 0xfe)},
        {"runs nested 70 deep", nested_state(70)},
        {"only the version", good.left(7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fault = within_time([state = c.state] { return window_state_fault(state); });
        ASSERT_TRUE(fault) << "the check ends";
        EXPECT_NE(*fault, QString());
    }
    // The depth limit leaves room for any real layout.
    EXPECT_EQ(window_state_fault(nested_state(20)), QString());
}

// Whatever geometry a window here saves passes; a damaged one does not.
TEST(window_geometry_check, accepts_saved_geometry_and_refuses_damage)
{
    QMainWindow never_shown;
    EXPECT_EQ(window_geometry_fault(never_shown.saveGeometry(), desktop()), QString());
    const QRect desk = desktop();
    const QRect places[] = {{100, 80, 640, 480}, {-200, -50, 500, 400}, {desk.right() - 50, 10, 300, 200}};
    for (const QRect& place : places) {
        QMainWindow w;
        w.setGeometry(place);
        w.show();
        varn::test::settle_events();
        EXPECT_EQ(window_geometry_fault(w.saveGeometry(), desk), QString()) << place.x() << "," << place.y();
    }
    // Saved on a larger desk than the one it is restored on.
    QMainWindow w;
    w.setGeometry(100, 100, 400, 300);
    EXPECT_EQ(window_geometry_fault(w.saveGeometry(), QRect(0, 0, 400, 300)), QString());

    // The fixture with its window's right edge back where it was.
    QByteArray mended = wide_geometry;
    mended.replace(58, 4, QByteArray::fromHex("00000321"));
    auto with_int = [&](int at, quint32 value) {
        QByteArray b = mended;
        for (int k = 0; k < 4; ++k)
            b[at + k] = char(value >> (24 - 8 * k));
        return b;
    };
    const QRect desk_800(0, 0, 800, 800);
    const struct
    {
        const char* name;
        QByteArray geometry;
    } cases[] = {
        {"two million pixels wide", wide_geometry},
        {"far beyond the left", with_int(50, 0xf0000000)},
        {"five desks high", with_int(62, 4000)},
        {"a frame beyond the bottom", with_int(20, 0x7fffffff)},
        {"cut short", wide_geometry.left(60)},
        {"a byte after the end", mended + char(0)},
        {"no magic number", with_int(0, 0x1d9d0cc)},
        {"a later version", QByteArray::fromHex("01d9d0cb00040000")},
    };
    ASSERT_EQ(window_geometry_fault(mended, desk_800), QString());
    for (const auto& c : cases)
        EXPECT_NE(window_geometry_fault(c.geometry, desk_800), QString()) << c.name;
}

int damaged_lines(const varn::test::private_settings& settings, const QString& what)
{
    varn::test::wait_for_log();
    return int(varn::test::log_lines(varn::test::data_directory(settings) + QStringLiteral("/logs"))
                   .filter(QStringLiteral("::[varn]::The window %1 in the workspace is damaged").arg(what))
                   .size());
}

// The workspace's other parts still load around a damaged layout and
// geometry, which are logged and leave the window as it was.
TEST(window_state_check, workspace_with_a_damaged_layout_loads_the_rest)
{
    varn::test::private_settings settings;
    main_window w(nullptr, QStringLiteral(VARN_TEST_TOOLS_DIR));
    w.show();
    w.configuration()->show();
    varn::test::settle_events();
    const QByteArray layout_before = w.saveState();
    const QByteArray geometry_before = w.saveGeometry();
    const QSize size_before = w.size();

    const QString path = settings.folder() + "/damaged_layout.varn";
    ASSERT_TRUE(varn::test::write_file(path, "<varn version=\"2.32.1\" build=\"198\" geometry=\""
                                                 + wide_geometry.toBase64() + "\" state=\"" + hanging_state.toBase64()
                                                 + "\"><config/><tools><tool type=\"tool_four\"/></tools></varn>"));
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(w.load_workspace_file(path));
    varn::test::settle_events();
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_EQ(w.tool_docks().size(), 1u) << "the tools load";
    EXPECT_FALSE(w.configuration()->isHidden()) << "the layout stays";
    EXPECT_EQ(w.size(), size_before);
    EXPECT_EQ(damaged_lines(settings, "layout"), 1);
    EXPECT_EQ(damaged_lines(settings, "geometry"), 1);

    // What the same window saved is restored without a word.
    w.configuration()->hide();
    w.resize(size_before / 2);
    ASSERT_TRUE(varn::test::write_file(path, "<varn geometry=\"" + geometry_before.toBase64() + "\" state=\""
                                                 + layout_before.toBase64() + "\"/>"));
    ASSERT_TRUE(w.load_workspace_file(path));
    varn::test::settle_events();
    EXPECT_FALSE(w.configuration()->isHidden());
    EXPECT_EQ(w.size(), size_before);
    EXPECT_EQ(damaged_lines(settings, "layout"), 1);
    EXPECT_EQ(damaged_lines(settings, "geometry"), 1);
}

// Random damage to a real state and geometry: whatever the checks let
// through, Qt restores and paints in a moment. Fixed seed by default; VARN_FUZZ_SEED picks
// another.
TEST(window_state_check, randomly_damaged_states_and_geometries_never_hang_qt)
{
    docked_window w;
    nested_docks(w);
    varn::test::settle_events();
    const QByteArray good_state = w.window.saveState();
    const QByteArray good_geometry = w.window.saveGeometry();
    const unsigned seed = varn::test::fuzz_seed(2727);
    std::mt19937 random(seed);
    QElapsedTimer total;
    total.start();
    int accepted = 0, refused = 0;
    for (int i = 0; i < 2000 && total.elapsed() < 60000; ++i) {
        const bool geometry = i % 2;
        const QByteArray blob = varn::test::damaged_blob(geometry ? good_geometry : good_state, random);
        const auto fault = within_time([blob, geometry, desk = desktop()] {
            return geometry ? window_geometry_fault(blob, desk) : window_state_fault(blob);
        });
        ASSERT_TRUE(fault) << "the check ends; seed " << seed << ", case " << i;
        if (!fault->isEmpty()) {
            ++refused;
            continue;
        }
        ++accepted;
        QElapsedTimer one;
        one.start();
        if (geometry)
            w.window.restoreGeometry(blob);
        else
            w.window.restoreState(blob);
        varn::test::settle_events();
        ASSERT_LT(one.elapsed(), 5000) << "seed " << seed << ", case " << i << ": " << blob.toBase64().constData();
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(accepted, 0);
    std::printf("accepted %d, refused %d\n", accepted, refused);
}

} // namespace
