#include "fixtures.h"

#include <QtCore/QDir>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using chart_test::shown_chart;

// A line that can draw every point (the reference).
struct test_line : chart::series::xy::line
{
    using line::line;
    void set_decimate(bool on) { _decimate = on; }
    void set_antialiasing(bool on) { _antialiasing = on; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override
    {
        painter->setRenderHint(QPainter::Antialiasing, _antialiasing);
        line::paint(painter, option, widget);
    }
    bool _antialiasing = false;
};

bool reddish(QRgb c)
{
    return qRed(c) > qGreen(c) + 40 && qRed(c) > qBlue(c) + 40;
}

TEST(chart_render, decimated_curve_covers_the_same_pixels_as_every_point)
{
    // A million points at 1600 x 900, about 650 per pixel column. The plain
    // sine must match the rendering of every point exactly. The ripple puts
    // three extremes into every column; there the raster engine's handling
    // of the joins between the many short segments of the full line may
    // light one row more or less at a column's end.
    struct
    {
        const char* name;
        double ripple;
        int tolerance;
    } signals_[] = {{"sine", 0.0, 0}, {"sine with ripple", 0.3, 1}};
    const int n = 1'000'000;
    std::vector<double> y(n);
    for (const auto& signal : signals_) {
        for (int i = 0; i < n; ++i) {
            const double t = double(i) / n;
            y[size_t(i)] = std::sin(2 * std::numbers::pi * 7 * t) + signal.ripple * std::sin(2 * std::numbers::pi * 4801 * t);
        }
        for (bool antialiasing : {false, true}) {
            SCOPED_TRACE(std::string(signal.name) + (antialiasing ? ", antialiased" : ", aliased"));
            shown_chart chart({1600, 900});
            chart.view.axis_y()->set_range(-1.4, 1.4, chart::axis::as_given, true);
            auto* curve = new test_line(chart.view.axis_x(), chart.view.axis_y(), Qt::red);
            curve->set_antialiasing(antialiasing);
            curve->set_y(y.data(), n, 100.0 / n);
            chart.view.add(curve);

            const QImage decimated = chart.view.grab().toImage();
            curve->set_decimate(false);
            const QImage reference = chart.view.grab().toImage();
            if (signal.ripple == 0.0) {
                const QDir out(QCoreApplication::applicationDirPath());
                decimated.save(out.filePath(antialiasing ? "chart_sine_aa.png" : "chart_sine.png"));
            }

            const auto got = chart_test::column_extents(decimated, reddish);
            const auto want = chart_test::column_extents(reference, reddish);
            int columns = 0;
            for (size_t x = 0; x < want.size(); ++x) {
                columns += want[x].first >= 0;
                EXPECT_NEAR(got[x].first, want[x].first, signal.tolerance) << "column " << x;
                EXPECT_NEAR(got[x].second, want[x].second, signal.tolerance) << "column " << x;
            }
            EXPECT_GT(columns, 1400);
        }
    }
}

} // namespace
