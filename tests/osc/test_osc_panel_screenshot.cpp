/*
 * Screenshot test of the full panel: two sines are fed, a comb and a band marker are added, every
 * expanding frame is opened, and a max attribute row is checked against the first sine.
 * Screenshots are retaken until each comb position, mapped through the horizontal axis, shows a
 * dashed white column and the band's inside is tinted while its left neighbour stays dark.
 * white_pixels does the column count. The last screenshot is saved beside the executable under a
 * name holding the platform name, and a failure message lists the counts that were seen.
 */
#include "osc_fixtures.h"

#include "support/screenshot.h"

#include "gui/chart/axis_y.h"
#include "gui/chart/marker/model/band.h"
#include "gui/expanding_frame.h"
#include "gui/model/series_attrs.h"
#include "gui/osc/marker/model/periodic.h"
#include "gui/osc/marker/periodic.h"
#include "gui/osc/marker/range.h"
#include "gui/osc/settings.h"
#include "gui/osc/widget.h"
#include "gui/selection_tree.h"
#include "gui/view/series_attrs.h"

#include "core/data_model.h"
#include "core/selection_data_model.h"

#include "chart/axis_horz.h"

#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTabWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using namespace varn;
using namespace varn::test;

// How many pixels between rows y0 and y1 are white (the markers of the
// dark theme) in the whitest of the columns x - 1 … x + 1 (a line may
// round to the pixel beside).
int white_pixels(const QImage& image, int x, int y0, int y1)
{
    // Each of the three columns is counted separately and the highest count wins; a pixel counts
    // when its smallest channel exceeds 200, so all three channels must be bright.
    int best = 0;
    for (int c = x - 1; c <= x + 1; ++c) {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            const QRgb p = image.pixel(c, y);
            n += std::min({qRed(p), qGreen(p), qBlue(p)}) > 200;
        }
        best = std::max(best, n);
    }
    return best;
}

// The panel with two sines, a comb of four lines 0.02 s apart and a band
// whose maximum is listed, as a person sees it: the comb's lines stand
// where its table says, the band's body is tinted.
TEST(osc_panel_screenshot, a_panel_with_a_comb_and_a_band)
{
    sync_adc device(2, 1000.0, QStringLiteral("rig"));
    device.ai(0)->set_name(QStringLiteral("drive end"));
    device.ai(1)->set_name(QStringLiteral("fan end"));
    data_model model;
    model.add_device(device.varn_device());

    gui::osc::widget panel(&model);
    panel.resize(1400, 800);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    auto* selection = qobject_cast<selection_data_model*>(panel.findChild<gui::selection_tree*>()->model());
    selection->select(device.ai(0));
    selection->select(device.ai(1));
    gui::osc::chart* chart = panel.chart();
    chart->set_time(0.2);

    // a completes 25 cycles per 1000 samples, five over these 200; b runs three times faster at
    // amplitude 0.4.
    std::vector<double> a(200), b(200);
    for (int i = 0; i < 200; ++i) {
        a[size_t(i)] = std::sin(2 * std::numbers::pi * 25.0 * i / 1000.0);
        b[size_t(i)] = 0.4 * std::sin(2 * std::numbers::pi * 75.0 * i / 1000.0);
    }
    device.feed({a, b});
    picture(chart->series_at(0));
    picture(chart->series_at(1));
    // The x range 0 to 0.2 covers all 200 samples; y from -1.2 to 1.2 leaves room above the sine's
    // peak of 1.
    chart->axis_x()->set_range(0.0, 0.2, 0, false);
    chart->axis_y_at(0)->set_range(-1.2, 1.2, 0, true);

    chart->add_periodic_marker();
    auto* comb = qobject_cast<gui::osc::marker::periodic*>(chart->periodic_markers()->marker(0));
    ASSERT_NE(comb, nullptr);
    comb->set_period(0.04);
    comb->set_count(4);
    comb->set_pos(0.01);
    comb->complete();
    chart->add_range_marker();
    auto* band = qobject_cast<gui::osc::marker::range*>(chart->range_markers()->marker(0));
    ASSERT_NE(band, nullptr);
    // The band spans 0.14 to 0.18; later probes read 0.15 inside it and 0.11 to its left.
    band->set_pos(0.14);
    band->set_left(0.14);
    band->set_right(0.18);
    band->set_type(6);
    band->complete();
    chart->set_tool_mode(::chart::widget::tool_normal);

    const auto frames = panel.findChildren<gui::expanding_frame*>();
    for (gui::expanding_frame* f : frames)
        f->set_expanded(true);
    panel.findChild<QTabWidget*>()->setCurrentIndex(2);
    panel.findChild<QSplitter*>(QString(), Qt::FindDirectChildrenOnly)->setSizes({140, 120, 300, 200});
    panel.findChild<gui::osc::settings*>()->refresh_view();
    auto* attrs = dynamic_cast<gui::model::series_attrs*>(panel.findChild<gui::view::series_attrs*>()->model());
    attrs->add_row();
    attrs->setData(attrs->index(0, 0), QVariant::fromValue(quint64(quintptr(chart->series_at(0)))));
    attrs->setData(attrs->index(0, 1), 7);
    // The first sine reaches 1 at i = 10, where 2π·25·10/1000 = π/2, so the attribute row's value
    // is 1.0.
    EXPECT_NEAR(attrs->value(0), 1.0, 1e-3) << "Max of the first sine";

    const ::chart::axis_horz* x = chart->axis_x();
    QImage image;
    std::vector<int> columns;
    for (double t : comb->positions())
        columns.push_back(int(std::lround(x->map_to_widget(t))));
    // Axis positions are offset by the viewport's origin in panel coordinates, since the
    // screenshot covers the whole panel; rows 40 px from the viewport's top and bottom are left
    // out.
    const QPoint origin = chart->viewport()->mapTo(&panel, QPoint(0, 0));
    const int top = origin.y() + 40, bottom = origin.y() + chart->viewport()->height() - 40;
    // Screenshots are retaken for up to 20000 ms until every column and the band probes pass.
    const bool drawn = QTest::qWaitFor(
        [&] {
            image = screenshot(panel);
            // Dashed lines: a third of each column at least is white.
            for (int c : columns)
                if (white_pixels(image, origin.x() + c, top, bottom) < (bottom - top) / 3)
                    return false;
            // The band's tint between its lines, none beside them.
            const QRgb inside = image.pixel(origin.x() + int(std::lround(x->map_to_widget(0.15))), top);
            const QRgb beside = image.pixel(origin.x() + int(std::lround(x->map_to_widget(0.11))), top);
            // A tinted band reads a grey between 40 and 120 inside, and the dark background under
            // 20 beside it.
            return qGray(inside) > 40 && qGray(inside) < 120 && qGray(beside) < 20;
        },
        20000);
    // The image is saved before the assert, so it exists whether or not drawing succeeded.
    const QString file = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QStringLiteral("osc_panel_%1.png").arg(QGuiApplication::platformName()));
    image.save(file);
    // The failure text lists the white count of each comb column, the row span they were out of,
    // and the two probe greys.
    std::string seen;
    for (int c : columns)
        seen += std::to_string(white_pixels(image, origin.x() + c, top, bottom)) + " ";
    seen += "of " + std::to_string(bottom - top) + "; band "
          + std::to_string(qGray(image.pixel(origin.x() + int(std::lround(x->map_to_widget(0.15))), top))) + ", beside "
          + std::to_string(qGray(image.pixel(origin.x() + int(std::lround(x->map_to_widget(0.11))), top)));
    ASSERT_TRUE(drawn) << "see " << file.toStdString() << ": " << seen;
    EXPECT_NEAR(comb->period(), 0.04, 1e-9);
}

} // namespace
