#include "marker_fixtures.h"

#include "support/screenshot.h"

#include "core/analog_data.h"

#include <QtCore/QDir>
#include <QtGui/QGuiApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

bool close_to(QRgb pixel, const QColor& color, int tolerance)
{
    return std::abs(qRed(pixel) - color.red()) <= tolerance && std::abs(qGreen(pixel) - color.green()) <= tolerance &&
           std::abs(qBlue(pixel) - color.blue()) <= tolerance;
}

// Whether a pixel of the 3 x 3 square around p has the colour.
bool found_near(const QImage& image, QPoint p, const QColor& color)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (image.rect().contains(p + QPoint(dx, dy)) && close_to(image.pixel(p + QPoint(dx, dy)), color, 60))
                return true;
    return false;
}

// Two curves on one axis, two markers (one in the default colour, one in a
// colour of the user's) and a band marker, in the light theme. Offscreen
// the chart renders itself; on an X server the picture is taken from it.
TEST(gui_screenshot, markers_and_a_band_over_two_curves)
{
    varn::test::shown_scope view(101, {800, 500});
    varn::test::scope_chart& chart = view.chart;
    chart.set_theme(false);
    std::vector<double> a(101), b(101);
    for (int i = 0; i <= 100; ++i) {
        a[size_t(i)] = std::sin(2 * std::numbers::pi * i / 100);
        b[size_t(i)] = 0.5 * std::cos(2 * std::numbers::pi * i / 50);
    }
    const QColor red(0xd0, 0x20, 0x20), blue(0x20, 0x60, 0xd0), green(0x00, 0xa0, 0x00);
    view.add(a, QStringLiteral("a"))->set_color(red);
    view.add(b, QStringLiteral("b"))->set_color(blue);
    chart.axis_x()->set_range(0, 100, 0, false);
    chart.axis_y_at(0)->set_range(-1.5, 1.5, 0, true);

    varn::gui::chart::marker::single* plain = varn::test::add_marker(chart, 30);
    plain->set_label(QStringLiteral("thirty"));
    varn::gui::chart::marker::single* user = varn::test::add_marker(chart, 70);
    user->set_color(green);
    user->set_width(2);
    auto* band = varn::test::add_marker<varn::test::test_band>(chart, 45);
    band->set_right(55);
    ASSERT_EQ(band->left(), 45);
    ASSERT_EQ(band->right(), 55);
    ASSERT_EQ(plain->color(), QColor(Qt::black));

    auto picture = [&] { return varn::test::screenshot(chart); };
    const ::chart::axis_horz* x = chart.axis_x();
    const varn::gui::chart::axis_y* y = chart.axis_y_at(0);
    const QRect plot = y->plot_rect().toRect();
    auto column = [x](double v) { return int(std::lround(x->map_to_widget(v))); };
    auto row = [y](double v) { return int(std::lround(y->map_to_widget(v))); };
    // A marker's dashed line: its colour in about half of its pixel column.
    auto line_pixels = [&](const QImage& image, double at, const QColor& color) {
        int n = 0;
        for (int py = plot.top() + 30; py < plot.bottom(); ++py)
            n += found_near(image, QPoint(column(at), py), color);
        return n;
    };
    QImage image;
    const bool drawn = QTest::qWaitFor(
        [&] {
            image = picture();
            return line_pixels(image, 70, green) > plot.height() / 3;
        },
        10000);
    const QString file = QDir(QCoreApplication::applicationDirPath())
                             .filePath(QStringLiteral("markers_%1.png").arg(QGuiApplication::platformName()));
    image.save(file);
    ASSERT_TRUE(drawn) << "see " << file.toStdString();

    EXPECT_GT(line_pixels(image, 30, Qt::black), plot.height() / 3) << file.toStdString();
    EXPECT_EQ(line_pixels(image, 20, green), 0);

    // A cross on every curve at the marker: its four ends in the curve's
    // colour (a curve alone never reaches all four).
    for (auto [at, marker] : {std::pair{30.0, plain}, {70.0, user}}) {
        for (auto [curve, color] : {std::pair{chart.series_at(0), red}, {chart.series_at(1), blue}}) {
            const QPoint centre(column(at), row(marker->value_at(curve)));
            for (QPoint end : {QPoint(6, 6), QPoint(-6, -6), QPoint(6, -6), QPoint(-6, 6)})
                EXPECT_TRUE(found_near(image, centre + end, color))
                    << "cross at x " << at << ", end " << end.x() << " " << end.y() << "; " << file.toStdString();
        }
    }

    // The band tint: black at alpha 64 on white between the lines, white
    // beside them; below the curves and off the grid lines.
    const int free_row = row(-1.3);
    const QColor tint(191, 191, 191);
    for (double inside : {47.0, 52.0})
        EXPECT_TRUE(close_to(image.pixel(column(inside), free_row), tint, 12))
            << inside << ": " << QColor(image.pixel(column(inside), free_row)).name().toStdString();
    for (double beside : {42.0, 58.0})
        EXPECT_TRUE(close_to(image.pixel(column(beside), free_row), Qt::white, 3))
            << beside << ": " << QColor(image.pixel(column(beside), free_row)).name().toStdString();
}

} // namespace
