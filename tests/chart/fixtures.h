#pragma once

#include "chart/axis_horz.h"
#include "chart/axis_vert.h"
#include "chart/series/line.h"
#include "chart/widget.h"

#include <QtGui/QImage>
#include <QtTest/QTest>

#include <memory>
#include <vector>

namespace chart_test {

// A shown chart of the given size whose axes span x 0..100 and y -1..1.
struct shown_chart
{
    explicit shown_chart(QSize size = {800, 600})
    {
        view.resize(size);
        view.axis_x()->set_range(0, 100, chart::axis::as_given, true);
        view.axis_y()->set_range(-1, 1, chart::axis::as_given, true);
        view.show();
        (void)QTest::qWaitForWindowExposed(&view);
    }

    // A line curve on the chart's own axes, owned by the chart.
    chart::series::xy::line* add_line(QColor color = Qt::red)
    {
        auto* curve = new chart::series::xy::line(view.axis_x(), view.axis_y(), color);
        view.add(curve);
        return curve;
    }

    QPoint pixel(double x, double y) const
    {
        return QPointF(view.axis_x()->map_to_widget(x), view.axis_y()->map_to_widget(y)).toPoint();
    }

    chart::widget view{nullptr, new chart::axis_horz, new chart::axis_vert};
};

// Rows of the topmost and bottommost pixel of each column for which
// is_curve holds; -1 for columns without one.
template <class Pred>
std::vector<std::pair<int, int>> column_extents(const QImage& picture, Pred is_curve)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    std::vector<std::pair<int, int>> extents(size_t(image.width()), {-1, -1});
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (is_curve(row[x])) {
                auto& e = extents[size_t(x)];
                if (e.first < 0)
                    e.first = y;
                e.second = y;
            }
    }
    return extents;
}

} // namespace chart_test
