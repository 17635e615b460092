/*
 * Drives the chart the way a user would: keys move and zoom the x range, double clicks fit axes,
 * and the context menu shows its entries. It also covers dragging curves between axis bands and
 * the save and copy actions. action and context_menu find the chart's QActions by text and its
 * context menu. right_click and drop send the event sequences a platform produces. scripted_modal
 * answers the file and message dialogs in order and records what each one asked.
 */
#include "marker_fixtures.h"

#include "gui/chart/model/series.h"

#include "support/scripted_modal.h"
#include "support/time_limit.h"

#include <QtCore/QDataStream>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsRectItem>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <set>

namespace {

using varn::gui::modal;
using varn::test::scripted_modal;
using varn::test::shown_scope;

// Searches every QAction below the chart for one whose text matches exactly and returns the first
// found, or null.
QAction* action(QWidget& chart, const QString& text)
{
    for (QAction* a : chart.findChildren<QAction*>())
        if (a->text() == text)
            return a;
    return nullptr;
}

QMenu* context_menu(QWidget& chart)
{
    // Returns the first menu that is a direct child of the chart, or null; menus deeper down are
    // not considered.
    for (QMenu* m : chart.findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        return m;
    return nullptr;
}

// A right click as the platform reports it: press, release, then the
// context menu (the order of the platforms that open it at the release).
void right_click(QWidget* viewport, QPoint at, QPoint release_at)
{
    QTest::mousePress(viewport, Qt::RightButton, {}, at);
    QTest::mouseRelease(viewport, Qt::RightButton, {}, release_at);
    // The menu event is sent at the release position, after the release, with the global position
    // mapped from the viewport.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, release_at, viewport->mapToGlobal(release_at));
    QApplication::sendEvent(viewport, &menu);
}

struct interaction : ::testing::Test
{
    // An open menu is closed between tests.
    void TearDown() override
    {
        // Closes a menu left open by a failed assertion, so it cannot take input in the next test.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }
};

// The x range after one key, from the range (20, 30) within (10, 100).
struct key_case
{
    int key;
    Qt::KeyboardModifiers modifiers;
    // From the value width d of 5 pixels.
    std::function<std::pair<double, double>(double d)> expected;
    const char* name;
};

TEST_F(interaction, keys_move_and_zoom_the_x_range_within_its_boundaries)
{
    // Each key starts from 20..30 in 10..100. Home and End jump to a boundary keeping the width of
    // 10, and PageUp and PageDown shift by one width. The arrows shift by d, with Ctrl moving only
    // one end. Plus divides the width by 1.1 around the centre 25 (half-width 4.545), and Minus
    // multiplies it by 1.1 (half-width 5.5).
    const std::vector<key_case> cases{
        {Qt::Key_Home, {}, [](double) { return std::pair(10.0, 20.0); }, "Home"},
        {Qt::Key_End, {}, [](double) { return std::pair(90.0, 100.0); }, "End"},
        {Qt::Key_PageUp, {}, [](double) { return std::pair(10.0, 20.0); }, "PageUp"},
        {Qt::Key_PageDown, {}, [](double) { return std::pair(30.0, 40.0); }, "PageDown"},
        {Qt::Key_Left, {}, [](double d) { return std::pair(20.0 - d, 30.0 - d); }, "Left"},
        {Qt::Key_Left, Qt::ControlModifier, [](double d) { return std::pair(20.0 - d, 30.0); }, "Ctrl+Left"},
        {Qt::Key_Right, {}, [](double d) { return std::pair(20.0 + d, 30.0 + d); }, "Right"},
        {Qt::Key_Right, Qt::ControlModifier, [](double d) { return std::pair(20.0, 30.0 + d); }, "Ctrl+Right"},
        {Qt::Key_Plus, {}, [](double) { return std::pair(25.0 - 5.0 * 10 / 11, 25.0 + 5.0 * 10 / 11); }, "Plus"},
        {Qt::Key_Minus, {}, [](double) { return std::pair(25.0 - 5.5, 25.0 + 5.5); }, "Minus"},
    };
    shown_scope view(8);
    ::chart::axis_horz* x = view.chart.axis_x();
    for (const key_case& c : cases) {
        // Boundaries and range are reset before each key, so every case starts from the same
        // state.
        x->set_boundaries(10, 100, 0);
        x->set_range(20, 30, 0, false);
        // d is how many x units five widget pixels cover at this range.
        const double d = x->map_from_widget(5) - x->map_from_widget(0);
        ASSERT_GT(d, 0.0);
        QTest::keyClick(&view.chart, Qt::Key(c.key), c.modifiers);
        const auto [lo, hi] = c.expected(d);
        EXPECT_NEAR(x->min(), lo, 1e-9) << c.name;
        EXPECT_NEAR(x->max(), hi, 1e-9) << c.name;
    }

    // Left never goes below the boundary.
    const double d = x->map_from_widget(5) - x->map_from_widget(0);
    // Starting d/2 above the boundary, a step of d would reach below 10; the range stops at 10 and
    // keeps its width of 10.
    x->set_range(10 + d / 2, 20 + d / 2, 0, false);
    QTest::keyClick(&view.chart, Qt::Key_Left);
    EXPECT_NEAR(x->min(), 10.0, 1e-9);
    EXPECT_NEAR(x->max(), 20.0, 1e-9);
}

// A scene item with the focus: what of the keys reaches the view.
struct key_sink : QGraphicsRectItem
{
    // A one-by-one focusable rectangle that records and accepts every key it gets.
    key_sink()
        : QGraphicsRectItem(0, 0, 1, 1)
    {
        setFlag(ItemIsFocusable);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        keys.push_back(event->key());
        event->accept();
    }
    std::vector<int> keys;
};

TEST_F(interaction, keys_act_only_while_interactive_and_always_reach_the_view)
{
    shown_scope view(8);
    ::chart::axis_horz* x = view.chart.axis_x();
    auto* sink = new key_sink;
    view.chart.scene()->addItem(sink);
    view.chart.activateWindow();
    view.chart.setFocus();
    sink->setFocus();
    // Focus goes to the scene item. The test waits until the scene reports it, since activating
    // the window need not take effect at once.
    ASSERT_TRUE(varn::test::wait_until([&] { return view.chart.scene()->focusItem() == sink; }));

    x->set_boundaries(10, 100, 0);
    x->set_range(20, 30, 0, false);
    // While not interactive, Home leaves the range alone; once interactive again, End reaches 100.
    // The focused item gets both keys either way.
    view.chart.set_interactive(false);
    QTest::keyClick(&view.chart, Qt::Key_Home);
    EXPECT_EQ(x->min(), 20.0);
    view.chart.set_interactive(true);
    QTest::keyClick(&view.chart, Qt::Key_End);
    EXPECT_EQ(x->max(), 100.0);
    EXPECT_EQ(sink->keys, (std::vector<int>{Qt::Key_Home, Qt::Key_End}));
}

TEST_F(interaction, a_left_double_click_on_a_y_band_fits_that_axis_and_x_to_its_curves)
{
    shown_scope view(8);
    varn::test::scope_chart& chart = view.chart;
    varn::gui::chart::axis_y* top = chart.axis_y_at(0);
    chart.add_new_axis_y();
    varn::gui::chart::axis_y* bottom = chart.axis_y_at(1);
    // The top curve spans x 0..10 and the bottom one x 2..5 and y -3..3. Both axes start far wider
    // than their curves.
    varn::test::add_curve(chart, {{0, 0}, {10, 100}}, top);
    varn::test::add_curve(chart, {{2, -3}, {5, 3}}, bottom);
    chart.axis_x()->set_range(0, 100, 0, false);
    top->set_range(-1000, 1000, 0, true);
    bottom->set_range(-1000, 1000, 0, true);
    const QPoint inside = bottom->plot_rect().center().toPoint();

    // A right double click leaves both x and the axis unchanged.
    QTest::mouseDClick(chart.viewport(), Qt::RightButton, {}, inside);
    EXPECT_EQ(chart.axis_x()->min(), 0);
    EXPECT_EQ(bottom->min(), -1000);

    // A left double click inside the bottom band fits x to that band's curve, 2..5, and the bottom
    // axis to -3..3 plus its margin. The top axis is left alone.
    QTest::mouseDClick(chart.viewport(), Qt::LeftButton, {}, inside);
    EXPECT_DOUBLE_EQ(chart.axis_x()->min(), 2);
    EXPECT_DOUBLE_EQ(chart.axis_x()->max(), 5);
    // The axis gets its curves' extent widened by its margin.
    EXPECT_LT(bottom->min(), -3);
    EXPECT_GT(bottom->min(), -4);
    EXPECT_GT(bottom->max(), 3);
    EXPECT_LT(bottom->max(), 4);
    EXPECT_EQ(top->min(), -1000);
}

TEST_F(interaction, the_menu_shows_what_applies_where_it_opens)
{
    shown_scope view(11);
    varn::test::scope_chart& chart = view.chart;
    view.add(std::vector<double>(11, 1.0), QStringLiteral("a"));
    chart.axis_x()->set_range(0, 10, 0, false);
    QMenu* menu = context_menu(chart);
    ASSERT_NE(menu, nullptr);
    QAction* remove = action(chart, QStringLiteral("Remove marker"));
    QAction* clear = action(chart, QStringLiteral("Clear markers"));
    ASSERT_TRUE(remove && clear);
    const int y = int(chart.axis_y_at(0)->plot_rect().center().y());
    // Maps an x value to a viewport point on the vertical centre of the first axis band.
    auto at = [&](double x) { return QPoint(int(std::lround(chart.axis_x()->map_to_widget(x))), y); };

    // With no markers, neither marker entry is offered.
    right_click(chart.viewport(), at(3), at(3));
    ASSERT_TRUE(menu->isVisible());
    EXPECT_FALSE(remove->isVisible());
    EXPECT_FALSE(clear->isVisible());
    menu->close();

    // With a marker at x 3, a click over it offers Remove marker and one at 7 does not; Clear
    // markers shows in both cases.
    varn::test::add_marker(chart, 3);
    for (auto [x, over] : {std::pair{3.0, true}, {7.0, false}}) {
        right_click(chart.viewport(), at(x), at(x));
        ASSERT_TRUE(menu->isVisible()) << x;
        EXPECT_EQ(remove->isVisible(), over) << x;
        EXPECT_TRUE(clear->isVisible()) << x;
        menu->close();
    }

    // A press and release that moved opens nothing.
    right_click(chart.viewport(), at(3), at(6));
    EXPECT_FALSE(menu->isVisible());
}

TEST_F(interaction, a_menu_raised_at_the_press_waits_for_a_release_in_place)
{
    shown_scope view(8);
    QWidget* viewport = view.chart.viewport();
    QMenu* menu = context_menu(view.chart);
    const QPoint p(200, 200);
    // A menu event sent while the button is still held does not open the menu. At the release it
    // opens if released at the press point and stays shut if released 40 pixels away.
    for (auto [release, opens] : {std::pair{p, true}, {p + QPoint(40, 0), false}}) {
        QTest::mousePress(viewport, Qt::RightButton, {}, p);
        QContextMenuEvent event(QContextMenuEvent::Mouse, p, viewport->mapToGlobal(p));
        QApplication::sendEvent(viewport, &event);
        EXPECT_FALSE(menu->isVisible());
        QTest::mouseRelease(viewport, Qt::RightButton, {}, release);
        EXPECT_EQ(menu->isVisible(), opens);
        menu->close();
    }
}

TEST_F(interaction, the_theme_entry_offers_the_other_theme)
{
    shown_scope view(8);
    QMenu* menu = context_menu(view.chart);
    QAction* theme = view.chart.theme_action();
    // The entry names the theme not in use and carries an icon, in both states.
    for (bool dark : {true, false}) {
        view.chart.set_theme(dark);
        right_click(view.chart.viewport(), {100, 100}, {100, 100});
        ASSERT_TRUE(menu->isVisible());
        EXPECT_EQ(theme->text(), dark ? QStringLiteral("Set light theme") : QStringLiteral("Set dark theme"));
        EXPECT_FALSE(theme->icon().isNull());
        menu->close();
    }
}

// Builds a drag payload of the chart's series MIME type: each curve's address as a qint64 in a
// QDataStream. The caller owns the returned object.
QMimeData* curves_payload(const std::vector<const void*>& curves)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    for (const void* c : curves)
        out << qint64(quintptr(c));
    auto* data = new QMimeData;
    data->setData(QStringLiteral("application/x-varnguichartseries"), bytes);
    return data;
}

// A drag that enters the chart and is dropped where it entered.
void drop(QWidget* viewport, QPoint at, QMimeData* data)
{
    QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDropEvent event(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
    // The events do not own the data, so it is deleted here after both have been sent.
    delete data;
}

TEST_F(interaction, a_curve_dropped_on_an_axis_band_moves_to_its_end)
{
    shown_scope view(8);
    shown_scope other(8);
    varn::test::scope_chart& chart = view.chart;
    EXPECT_TRUE(chart.acceptDrops());
    varn::gui::chart::series* a = view.add({1, 2}, QStringLiteral("a"));
    varn::gui::chart::series* b = view.add({1, 2}, QStringLiteral("b"));
    varn::gui::chart::series* foreign = other.add({1, 2}, QStringLiteral("foreign"));
    chart.add_new_axis_y();
    varn::gui::chart::axis_y* top = chart.axis_y_at(0);
    varn::gui::chart::axis_y* bottom = chart.axis_y_at(1);
    const QPoint on_bottom = bottom->plot_rect().center().toPoint();
    const QPoint below_every_axis(on_bottom.x(), chart.viewport()->height() - 2);

    QDragEnterEvent enter(on_bottom, Qt::MoveAction, curves_payload({a}), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(chart.viewport(), &enter);
    // A curve payload entering over a band is accepted.
    EXPECT_TRUE(enter.isAccepted());
    delete enter.mimeData();

    // A curve of another chart is ignored, and a drop below every band moves nothing.
    drop(chart.viewport(), on_bottom, curves_payload({foreign}));
    drop(chart.viewport(), below_every_axis, curves_payload({a}));
    EXPECT_EQ(a->axis_y(), top);
    EXPECT_EQ(foreign->axis_y(), other.chart.axis_y_at(0));

    // Of a payload naming the foreign curve and a, only a moves; it is appended to bottom, which
    // had no curve, so it becomes the first.
    drop(chart.viewport(), on_bottom, curves_payload({foreign, a}));
    EXPECT_EQ(a->axis_y(), bottom);
    EXPECT_EQ(b->axis_y(), top);
    EXPECT_EQ(bottom->series_at(0), a);
}

// Random payloads of every length, with the curves' own addresses spliced
// in now and then at odd offsets: only whole 64-bit values that name a
// curve of the chart ever move one.
TEST_F(interaction, drop_payloads_of_random_bytes_move_nothing_unnamed)
{
    shown_scope view(8);
    varn::gui::chart::series* a = view.add({1, 2}, QStringLiteral("a"));
    view.chart.add_new_axis_y();
    varn::gui::chart::axis_y* top = view.chart.axis_y_at(0);
    const QPoint on_bottom = view.chart.axis_y_at(1)->plot_rect().center().toPoint();
    const quint32 seed = 20261215;
    // The seed is printed so a failing round can be replayed.
    std::cout << "seed " << seed << std::endl;
    std::mt19937 random(seed);
    const qint64 address = qint64(quintptr(a));
    for (int round = 0; round < 500; ++round) {
        // Lengths run from 0 to 39 bytes, so most payloads are not whole multiples of 8.
        QByteArray bytes(int(random() % 40), Qt::Uninitialized);
        for (char& c : bytes)
            c = char(random());
        if (round % 5 == 0 && bytes.size() > 9) {
            // The address, but not on an 8-byte boundary.
            const int at = 1 + int(random() % (bytes.size() - 8));
            QByteArray whole;
            QDataStream(&whole, QIODevice::WriteOnly) << address;
            bytes.replace(at - (at % 8 == 0 ? 1 : 0), 8, whole);
        }
        auto* data = new QMimeData;
        data->setData(QStringLiteral("application/x-varnguichartseries"), bytes);
        drop(view.chart.viewport(), on_bottom, data);
        // After every round the curve must still be on the top axis.
        ASSERT_EQ(a->axis_y(), top) << "round " << round;
    }
}

// Curves a, b and c on one x grid; c hidden.
struct three_curves : interaction
{
    shown_scope view{3};
    QTemporaryDir dir;

    void SetUp() override
    {
        // The padded name " a  one " must come out as "a one" in the saved header.
        view.add({1.23456789, 1e-7, 123456789}, QStringLiteral(" a  one "));
        view.add({-2, 0.5, 3}, QStringLiteral("b"));
        view.add({7, 8, 9}, QStringLiteral("c"))->set_visible(false);
    }

    // Queues the path answer, triggers Save text and returns the file's contents, or empty when it
    // cannot be opened.
    QByteArray save_text_to(const QString& path, scripted_modal& user)
    {
        user.then(modal::answer::path(path));
        action(view.chart, QStringLiteral("Save text"))->trigger();
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(three_curves, save_text_writes_the_visible_curves_on_the_first_curve_s_x)
{
    scripted_modal user;
    const QString path = dir.filePath(QStringLiteral("curves.csv"));
    // A header of x and the names, then one row per sample of the first curve, separated by
    // semicolons with CRLF line ends. Values have six significant digits, so 123456789 becomes
    // 1.23457e+08. The hidden curve c is left out.
    EXPECT_EQ(save_text_to(path, user),
              QByteArray("x;a one;b\r\n0;1.23457;-2\r\n1;1e-07;0.5\r\n2;1.23457e+08;3\r\n"));
    ASSERT_EQ(user.requests().size(), 1u);
    EXPECT_EQ(user.requests()[0].title, QStringLiteral("export to csv"));
    EXPECT_EQ(user.requests()[0].filter, QStringLiteral("csv files(*.csv)"));

    // The x column stays the first curve's when it is hidden; a shorter
    // curve leaves its field empty.
    view.chart.series_at(0)->set_visible(false);
    // d has two samples, so its field in the third row is empty.
    varn::test::add_curve(view.chart, {{0, 4}, {1, 5}}, view.chart.axis_y_at(0))->set_name(QStringLiteral("d"));
    EXPECT_EQ(save_text_to(path, user), QByteArray("x;b;d\r\n0;-2;4\r\n1;0.5;5\r\n2;3;\r\n"));
}

TEST_F(three_curves, save_text_reports_a_file_it_cannot_write)
{
    // A path in a missing directory and /dev/full must both fail. The second request is the error
    // message, which is answered with Ok.
    for (const QString& path : {dir.filePath(QStringLiteral("missing/curves.csv")), QStringLiteral("/dev/full")}) {
        scripted_modal user;
        user.then(modal::answer::path(path)).then(modal::answer::pressed(QMessageBox::Ok));
        action(view.chart, QStringLiteral("Save text"))->trigger();
        ASSERT_EQ(user.requests().size(), 2u) << path.toStdString();
        EXPECT_EQ(user.requests()[1].icon, QMessageBox::Critical);
        EXPECT_EQ(user.requests()[1].title, QStringLiteral("Saving csv file"));
        EXPECT_EQ(user.requests()[1].text, QStringLiteral("Error creating file"));
    }
    // The failed save must not create the missing directory.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing"))));

    // A cancelled dialog writes nothing and says nothing.
    scripted_modal user;
    user.then(modal::answer::cancel());
    action(view.chart, QStringLiteral("Save text"))->trigger();
    EXPECT_EQ(user.requests().size(), 1u);
}

TEST_F(interaction, save_text_without_curves_asks_nothing)
{
    shown_scope view(8);
    scripted_modal user;
    action(view.chart, QStringLiteral("Save text"))->trigger();
    // With no curves, not even the file dialog is shown.
    EXPECT_TRUE(user.requests().empty());
}

TEST_F(three_curves, save_image_writes_the_chart_or_says_why_not)
{
    const QString path = dir.filePath(QStringLiteral("chart.png"));
    {
        scripted_modal user;
        user.then(modal::answer::cancel());
        // The dialog is asked once, cancelled, and no file appears.
        action(view.chart, QStringLiteral("Save image"))->trigger();
        EXPECT_EQ(user.requests().size(), 1u);
        EXPECT_EQ(user.requests()[0].title, QStringLiteral("Save image"));
        EXPECT_EQ(user.requests()[0].filter, QStringLiteral("(*.png)"));
        EXPECT_FALSE(QFile::exists(path));
    }
    {
        scripted_modal user;
        user.then(modal::answer::path(path));
        action(view.chart, QStringLiteral("Save image"))->trigger();
        const QImage image(path);
        ASSERT_FALSE(image.isNull());
        const QRectF scene = view.chart.scene()->sceneRect();
        // The image has the scene's size. Sampling every seventh pixel must find more than two
        // colours, so more than a background was drawn.
        EXPECT_EQ(image.size(), QSize(int(scene.width()), int(scene.height())));
        std::set<QRgb> colours;
        for (int y = 0; y < image.height(); y += 7)
            for (int x = 0; x < image.width(); x += 7)
                colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 2u);
    }
    {
        scripted_modal user;
        // A path in a missing directory ends in the critical message.
        user.then(modal::answer::path(dir.filePath(QStringLiteral("missing/chart.png"))))
            .then(modal::answer::pressed(QMessageBox::Ok));
        action(view.chart, QStringLiteral("Save image"))->trigger();
        ASSERT_EQ(user.requests().size(), 2u);
        EXPECT_EQ(user.requests()[1].icon, QMessageBox::Critical);
        EXPECT_EQ(user.requests()[1].title, QStringLiteral("Saving image"));
        EXPECT_EQ(user.requests()[1].text, QStringLiteral("Error creating file"));
    }
}

TEST_F(interaction, copy_image_puts_the_chart_s_parent_on_the_clipboard)
{
    QWidget parent;
    parent.resize(640, 480);
    auto* chart = new varn::test::scope_chart(8, &parent);
    chart->setGeometry(10, 10, 300, 200);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    action(*chart, QStringLiteral("Copy image"))->trigger();
    // With a parent, the whole 640x480 parent window is grabbed, not the chart's 300x200.
    EXPECT_EQ(QGuiApplication::clipboard()->pixmap().size(), QSize(640, 480));

    // A chart of its own grabs itself.
    chart->setParent(nullptr);
    chart->resize(320, 240);
    action(*chart, QStringLiteral("Copy image"))->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->pixmap().size(), QSize(320, 240));
    // Once unparented the chart is no longer owned by the parent, so it is deleted here.
    delete chart;
}

} // namespace
