#pragma once

#include "gui/chart/axis_x.h"
#include "gui/chart/axis_y.h"
#include "gui/orbit/chart.h"
#include "gui/orbit/series.h"

#include "core/analog_data.h"
#include "core/device.h"

#include "support/device_rig.h"

#include <QtGui/QImage>
#include <QtTest/QTest>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace varn::test {

// X = cos, Y = sin of `hz` at the rig's rate: input 0 and 1 trace a circle
// of radius `r`, counter-clockwise, starting at angle 0 on every frame that
// is a whole number of periods.
inline signal_value circle(double hz, double rate, double r = 1.0)
{
    return [=](int input, size_t frame) {
        const double a = 2 * std::numbers::pi * hz * double(frame) / rate;
        return input == 0 ? r * std::cos(a) : r * std::sin(a);
    };
}

// A shown orbit chart with its curve on one pair of framework axes, owned as
// the panel owns them: the chart (and with it the axes) goes first, then the
// curve.
struct shown_orbit
{
    explicit shown_orbit(QSize size = {420, 420})
    {
        auto* x = new gui::chart::axis_x(nullptr);
        auto* y = new gui::chart::axis_y(0, 1, nullptr);
        curve = std::make_unique<gui::orbit::series>(nullptr, x, y);
        chart = std::make_unique<gui::orbit::chart>(nullptr, x, y);
        chart->add(curve.get());
        chart->resize(size);
        chart->show();
        (void)QTest::qWaitForWindowExposed(chart.get());
    }

    QImage picture() const { return chart->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // Widget pixel of an orbit point.
    QPointF at(double x, double y) const { return curve->map_to_widget(QPointF(x, y)); }

    std::unique_ptr<gui::orbit::series> curve;
    std::unique_ptr<gui::orbit::chart> chart;
};

// The pairs the curve holds.
inline std::vector<QPointF> points(const gui::orbit::series& s)
{
    return {s.points_begin(), s.points_end()};
}

// Pixels of exactly this colour.
inline std::vector<QPoint> pixels_of(const QImage& image, QRgb color)
{
    std::vector<QPoint> found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xffffff) == (color & 0xffffff))
                found.emplace_back(x, y);
    return found;
}

} // namespace varn::test
