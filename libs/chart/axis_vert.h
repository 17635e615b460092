#pragma once

#include "chart/axis.h"

namespace chart {

// A vertical axis over its band of the plot (set_pos): labels, the value
// editors and the title lie in the strip left of the plot, proxy widgets in
// a row at the top of that strip.
class CHART_EXPORT axis_vert : public axis
{
    Q_OBJECT

public:
    // direction: 0 values grow upward, 1 downward. fixed: see _fixed.
    explicit axis_vert(int direction = 0, bool fixed = false);

    bool is_fixed() const { return _fixed; }

protected:
    QRectF plot_part(const QRectF& r, const QFontMetricsF& fm) const override;
    void place_editors() override;
    double tick_spacing() const override { return 60.0; }
    QLineF axis_line() const override;
    tick_geometry tick_at(double pixel, double label_width, const QFontMetricsF& fm) const override;
    void paint_title(QPainter* painter, const QFontMetricsF& fm) const override;

    // An axis whose range its owner sets by code (a dB axis that a computed
    // curve scales itself): the widget's fit_all and the zoom, wheel and pan
    // gestures leave it alone. No public setter; derived axes may set it.
    bool _fixed;
};

} // namespace chart
