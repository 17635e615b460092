/*
 * Tests the chart widget that holds a scope chart, its series panel and the marker values table,
 * using a fixture that builds two sampled curves and two markers and shows the panel. The tests
 * move the table between the panel and a markers dialog with set_attached, then wait for the
 * dialog to appear or go, because that change is not seen at once. Save and load go through the
 * chart's XML, where the markers_view element carries the attached, minimized and geometry
 * attributes. A final test grabs the panel as images in both themes and checks pixels of the
 * table's first row.
 */
#include "marker_fixtures.h"

#include "gui/chart/axis_x.h"
#include "gui/chart/marker/dialog.h"
#include "gui/chart/marker/view/values.h"
#include "gui/chart/model/series.h"
#include "gui/chart/view/series.h"
#include "gui/chart/widget.h"

#include "support/time_limit.h"

#include <QtCore/QDir>
#include <QtGui/QAction>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QHeaderView>

#include <gtest/gtest.h>

#include <memory>

namespace {

using varn::gui::chart::marker::dialog;
using varn::test::add_marker;
using varn::test::wait_until;

// A chart panel around a scope chart of two curves and two markers.
struct panel_fixture
{
    // The channels outlive the chart.
    std::vector<std::unique_ptr<varn::analog_data>> channels;
    // The chart is declared before panel so it already exists when panel is constructed with it.
    varn::test::scope_chart* chart = new varn::test::scope_chart(10);
    varn::gui::chart::widget panel{chart};

    panel_fixture()
    {
        // A fixed size gives the chart, series panel and table real geometry before any test
        // compares their edges.
        panel.resize(800, 600);
        for (int k = 0; k < 2; ++k) {
            channels.push_back(std::make_unique<varn::analog_data>(1.0));
            channels.back()->set_name(QStringLiteral("curve %1").arg(k + 1));
            chart->add_ad(channels.back().get());
            // Ten samples per curve: the first is sin(i/2) and the second is 0.5*cos(i/3), so both
            // stay inside the y range of -1.2 to 1.2 set below.
            std::vector<double> ys(10);
            for (int i = 0; i < 10; ++i)
                ys[size_t(i)] = k == 0 ? std::sin(i / 2.0) : 0.5 * std::cos(i / 3.0);
            chart->series_at(k)->set_y(0, ys.data(), 10, false);
        }
        chart->axis_x()->set_range(0, 9, 0, false);
        chart->axis_y_at(0)->set_range(-1.2, 1.2, 0, true);
        // Both markers, at x=3 and x=6, fall inside the x range of 0 to 9.
        add_marker(*chart, 3);
        add_marker(*chart, 6);
        panel.show();
        (void)QTest::qWaitForWindowExposed(&panel);
        (void)wait_until([&] { return table()->maximumHeight() > 0; });
    }

    // Adds n named channels without setting any samples, then waits and settles events so the
    // table's rows and height can follow the new curves.
    void add_curves(int n)
    {
        for (int k = 0; k < n; ++k) {
            channels.push_back(std::make_unique<varn::analog_data>(1.0));
            channels.back()->set_name(QStringLiteral("more %1").arg(k + 1));
            chart->add_ad(channels.back().get());
        }
        QTest::qWait(20);
        varn::test::settle_events();
    }

    varn::gui::chart::marker::view::values* table() const { return panel.marker_values_view(); }

    // Passing true must make the markers dialog exist and false must make it go; the wait covers
    // the delay, and the final event pass lets the table's new parent lay it out.
    void detach(bool on)
    {
        table()->set_attached(on);
        ASSERT_TRUE(wait_until([&] { return (panel.markers_dialog() != nullptr) == on; }));
        QCoreApplication::processEvents();
    }

    // Returns the chart/markers/markers_view element of a fresh save into document; if either
    // element is missing, the result is a null element.
    QDomElement saved(QDomDocument& document)
    {
        QDomElement root = document.createElement(QStringLiteral("chart"));
        document.appendChild(root);
        chart->save(root);
        return root.firstChildElement(QStringLiteral("markers")).firstChildElement(QStringLiteral("markers_view"));
    }
};

TEST(gui_chart_panel, the_chart_stands_beside_its_series_panel_over_the_values_table)
{
    panel_fixture f;
    // The series view stays hidden until its button is made visible and show_series_panel is
    // emitted.
    EXPECT_FALSE(f.panel.series_view()->isVisible());
    f.chart->set_series_panel_button_visible(true);
    Q_EMIT f.chart->show_series_panel(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.panel.series_view()->isVisible());
    // The table sits at or below the chart's bottom edge, and the series view starts right after
    // the chart's last column, because QRect::right is left + width - 1.
    EXPECT_GE(f.table()->geometry().top(), f.chart->geometry().bottom());
    EXPECT_EQ(f.panel.series_view()->geometry().left(), f.chart->geometry().right() + 1);
    EXPECT_GT(f.table()->height(), 0);
}

TEST(gui_chart_panel, the_first_detaching_places_the_dialog_up_and_left_of_the_table)
{
    panel_fixture f;
    // Taken before detaching, while the table is still inside the panel; the dialog's first place
    // is this point less 15 pixels each way.
    const QPoint table_at = f.table()->mapToGlobal(QPoint(0, 0));
    f.detach(true);
    dialog* d = f.panel.markers_dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->pos(), table_at - QPoint(15, 15));
    EXPECT_EQ(f.table()->parentWidget(), d);
    EXPECT_TRUE(d->windowFlags() & Qt::FramelessWindowHint);

    // Dragged by the table.
    const QPoint grip = f.table()->viewport()->mapToGlobal(QPoint(5, 5));
    // The table's own mouse signals drag the dialog, so a move of (30, 20) from the press shifts
    // the dialog by exactly (30, 20).
    Q_EMIT f.table()->mouse_pressed(grip);
    Q_EMIT f.table()->mouse_moved(grip + QPoint(30, 20));
    EXPECT_EQ(d->pos(), table_at - QPoint(15, 15) + QPoint(30, 20));

    // Attaching again puts the table back into the panel.
    f.detach(false);
    EXPECT_EQ(f.table()->parentWidget(), &f.panel);
}

TEST(gui_chart_panel, a_detached_table_is_saved_and_reopened_where_it_was)
{
    QDomDocument document;
    QDomElement saved_view;
    QRect where;
    {
        // The first fixture is destroyed at the end of this block, while document and saved_view
        // stay alive for the second.
        panel_fixture f;
        f.detach(true);
        // Moves the dialog to (120, 90) with a height of 80 and keeps its width.
        f.panel.markers_dialog()->setGeometry(120, 90, f.panel.markers_dialog()->width(), 80);
        where = f.panel.markers_dialog()->geometry();
        saved_view = f.saved(document);
        // While the dialog is open, "attached" is saved as "1" and "minimized" as "0".
        EXPECT_EQ(saved_view.attribute(QStringLiteral("attached")), QStringLiteral("1"));
        EXPECT_EQ(saved_view.attribute(QStringLiteral("minimized")), QStringLiteral("0"));
        EXPECT_TRUE(saved_view.hasAttribute(QStringLiteral("geometry")));
    }

    panel_fixture g;
    // Loading into a fresh fixture opens the dialog at the saved top-left corner.
    g.chart->load(document.documentElement());
    ASSERT_TRUE(wait_until([&] { return g.panel.markers_dialog() != nullptr; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(g.panel.markers_dialog()->geometry().topLeft(), where.topLeft());

    // Attached again and detached anew: the default place.
    g.detach(false);
    // Once the table has been attached again, detaching it does not reuse the loaded geometry; the
    // dialog goes back to the default offset from the table.
    const QPoint table_at = g.table()->mapToGlobal(QPoint(0, 0));
    g.detach(true);
    EXPECT_EQ(g.panel.markers_dialog()->pos(), table_at - QPoint(15, 15));
}

TEST(gui_chart_panel, an_attached_table_saves_no_geometry_and_bare_elements_restore_attached)
{
    panel_fixture f;
    QDomDocument document;
    // With no dialog open, "attached" is "0" and no geometry is written.
    const QDomElement view = f.saved(document);
    EXPECT_EQ(view.attribute(QStringLiteral("attached")), QStringLiteral("0"));
    EXPECT_FALSE(view.hasAttribute(QStringLiteral("geometry")));

    // The table is minimised and detached first, so the bare element below must clear both states.
    f.table()->set_minimized(true);
    f.detach(true);
    QDomDocument bare;
    QDomElement root = bare.createElement(QStringLiteral("chart"));
    QDomElement markers = bare.createElement(QStringLiteral("markers"));
    markers.appendChild(bare.createElement(QStringLiteral("markers_view")));
    root.appendChild(markers);
    // Loading a markers_view with no attributes closes the dialog and clears the minimised state,
    // so missing attributes count as 0.
    f.chart->load(root);
    ASSERT_TRUE(wait_until([&] { return f.panel.markers_dialog() == nullptr; }));
    EXPECT_FALSE(f.table()->is_minimized());
    EXPECT_FALSE(f.table()->is_attached());

    // A geometry that is not one leaves the default place.
    markers.firstChildElement().setAttribute(QStringLiteral("attached"), 1);
    // With attached set to 1 and an unreadable geometry, loading still opens the dialog, but at
    // the default place.
    markers.firstChildElement().setAttribute(QStringLiteral("geometry"), QStringLiteral("not a geometry!"));
    // The table went back into the panel above: its place is known once the
    // panel's layout has run, which Qt posts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    const QPoint table_at = f.table()->mapToGlobal(QPoint(0, 0));
    f.chart->load(root);
    ASSERT_TRUE(wait_until([&] { return f.panel.markers_dialog() != nullptr; }));
    EXPECT_EQ(f.panel.markers_dialog()->pos(), table_at - QPoint(15, 15));
}

TEST(gui_chart_panel, the_dialog_keeps_its_height_across_minimising)
{
    panel_fixture f;
    // Rows enough for a table taller than its header and 100 pixels.
    f.add_curves(8);
    f.detach(true);
    dialog* d = f.panel.markers_dialog();
    ASSERT_TRUE(d->isSizeGripEnabled());
    // The header's height is the dialog's minimum, so minimising shrinks the dialog to the header
    // alone.
    const int header = f.table()->horizontalHeader()->height();
    EXPECT_EQ(d->minimumHeight(), header);
    // The table must be able to grow beyond header + 100, so that the 100-pixel growth checked at
    // the end is not capped by maximumHeight.
    ASSERT_GT(f.table()->maximumHeight(), header + 100);

    // From a height of the user's: back to it.
    d->resize(d->width(), header + 60);
    QTest::qWait(20);
    ASSERT_EQ(d->height(), header + 60);
    f.table()->set_minimized(true);
    // The size grip is off while the table is minimised and comes back when it is restored.
    EXPECT_FALSE(d->isSizeGripEnabled());
    // The height changes some time after set_minimized, hence the polling waits.
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->height() == header; }));
    f.table()->set_minimized(false);
    EXPECT_TRUE(d->isSizeGripEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return d->height() == header + 60; })) << d->height();

    // From its smallest height: 100 taller.
    d->resize(d->width(), header);
    QTest::qWait(20);
    ASSERT_EQ(d->height(), header);
    f.table()->set_minimized(true);
    QTest::qWait(20);
    f.table()->set_minimized(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return d->height() == header + 100; })) << d->height();
}

TEST(gui_chart_panel, the_series_panel_takes_the_chart_s_background)
{
    panel_fixture f;
    for (bool dark : {true, false}) {
        f.chart->set_theme(dark);
        // The series view's background follows the theme, black for dark and white for light, with
        // grey borders on its top and right only.
        EXPECT_EQ(f.panel.series_view()->styleSheet(),
                  QStringLiteral("QTreeView{background-color: ") + (dark ? "#000000" : "#ffffff") +
                      ";border-style:none;border-top: 1px solid #808080;border-right: 1px solid #808080;}");
    }
}

TEST(gui_chart_panel, axis_rows_keep_their_expansion_through_the_chart_s_xml)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("chart"));
    {
        panel_fixture f;
        // A second y axis gives the series model two top-level rows; only row 1 is expanded before
        // saving.
        f.chart->add_new_axis_y();
        auto* rows = f.chart->series_model();
        f.panel.series_view()->expand(f.panel.series_view()->model()->index(1, 0));
        f.chart->save(root);
        (void)rows;
    }
    QDomElement axes = root.firstChildElement(QStringLiteral("axes"));
    // The axes element's children follow the row order, and the attribute name is spelt is_expaned
    // as the saving code writes it.
    EXPECT_EQ(axes.firstChildElement().attribute(QStringLiteral("is_expaned")), QStringLiteral("0"));
    EXPECT_EQ(axes.lastChildElement().attribute(QStringLiteral("is_expaned")), QStringLiteral("1"));

    panel_fixture g;
    // Loading into a fresh panel restores each row's expanded state.
    g.chart->load(root);
    EXPECT_FALSE(g.panel.series_view()->isExpanded(g.panel.series_view()->model()->index(0, 0)));
    EXPECT_TRUE(g.panel.series_view()->isExpanded(g.panel.series_view()->model()->index(1, 0)));
}

// The chart panel as a view shows it: the series panel beside the chart,
// two markers, the values table detached and attached again; dark and
// light. The pictures are kept beside the test binary.
TEST(gui_screenshot, chart_panel_with_its_series_panel_and_values_table)
{
    panel_fixture f;
    // Curve 1 is red and curve 2 is blue, so the red count below can only come from curve 1's
    // values.
    f.chart->series_at(0)->set_color(QColor(0xe0, 0x30, 0x30));
    f.chart->series_at(1)->set_color(QColor(0x30, 0x70, 0xe0));
    qobject_cast<varn::gui::chart::axis_x*>(f.chart->axis_x())->set_series_panel_visible(true);
    // A detach and re-attach before the pictures shows the table after a round trip through the
    // dialog.
    f.detach(true);
    f.detach(false);
    const bool server = QGuiApplication::platformName() == QLatin1String("xcb");
    for (bool dark : {true, false}) {
        f.chart->set_theme(dark);
        QTest::qWait(50);
        ASSERT_TRUE(f.panel.series_view()->isVisible());
        ASSERT_EQ(f.table()->parentWidget(), &f.panel);
        ASSERT_GE(f.table()->geometry().top(), f.chart->geometry().bottom());
        // RGB32 lets qRed and qGreen read each pixel directly.
        const QImage image = f.panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The file name carries the theme and the platform name, so runs on different platforms
        // keep separate pictures.
        const QString file = QDir(QCoreApplication::applicationDirPath())
                                 .filePath(QStringLiteral("chart_panel_%1_%2.png")
                                               .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                                    QGuiApplication::platformName()));
        image.save(file);

        // The values table's first row under the chart: the first curve's
        // values in its colour, on the theme's background.
        const QRect row = f.table()->viewport()->geometry().translated(f.table()->geometry().topLeft());
        // Counts reddish pixels (red above 150, green below 120) in the top 18 pixel rows;
        // 0xe0/0x30 passes this test, and the blue curve's 0x30/0x70 fails it.
        int red = 0;
        for (int y = row.top(); y < row.top() + 18; ++y)
            for (int x = row.left(); x < row.right(); ++x)
                red += qRed(image.pixel(x, y)) > 150 && qGreen(image.pixel(x, y)) < 120;
        EXPECT_GT(red, 20) << file.toStdString();
        // A pixel two in from the right and two down from the row's top should show only the
        // theme's background.
        const QRgb corner = image.pixel(row.right() - 2, row.top() + 2);
        EXPECT_EQ(QColor(corner), dark ? QColor(Qt::black) : QColor(Qt::white)) << file.toStdString();
        (void)server;
    }
}

} // namespace
