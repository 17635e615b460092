#pragma once

#include "chart/axis.h"

namespace chart {

// The horizontal axis: values grow to the right; labels, the value editors
// (minimum left, maximum right) and the title lie in the strip below the
// plot, proxy widgets in a row left of the maximum editor.
class CHART_EXPORT axis_horz : public axis
{
    Q_OBJECT

public:
    axis_horz();

protected:
    QRectF plot_part(const QRectF& r, const QFontMetricsF& fm) const override;
    void place_editors() override;
    double tick_spacing() const override { return 90.0; }
    QLineF axis_line() const override;
    tick_geometry tick_at(double pixel, double label_width, const QFontMetricsF& fm) const override;
    void paint_title(QPainter* painter, const QFontMetricsF& fm) const override;
};

} // namespace chart
