#pragma once

#include "gui/chart/series.h"

#include <QtCore/QPointer>

namespace varn::math {
class filter_iir;
}

namespace varn::gui::config {

// The magnitude response of an IIR filter channel in dB over the frequency
// in Hz, recomputed whenever the filter is redesigned, the horizontal axis
// changes its range and the chart is resized: ten points per pixel of the
// axis width, spaced by the axis' own mapping. The curve sets the range of
// its vertical axis itself.
class VARN_GUI_EXPORT filter_response_chart_series : public gui::chart::series
{
    Q_OBJECT

public:
    filter_response_chart_series(varn::math::filter_iir* filter, ::chart::axis_horz* x_axis,
                                 ::chart::axis_vert* y_axis);
    ~filter_response_chart_series() override;

    // x from 0 to half the rate; y the range of the last recomputation (the
    // curve keeps its own vertical range when the chart fits).
    bool get_ranges(double& min_x, double& max_x, double& min_y, double& max_y) override;

    // Levels in dB of the last recomputation, the curve's first and last
    // points left out.
    double lowest() const { return _lowest; }
    double highest() const { return _highest; }

    // The curve's lowest frequency at `rate`: 1 Hz, or a tenth of half the
    // rate for channels so slow that half their rate is not above 1 Hz.
    static double low_end(double rate);

public Q_SLOTS:
    void recompute();

private:
    QPointer<varn::math::filter_iir> _filter;
    double _lowest = -100.0;
    double _highest = 0.0;
};

} // namespace varn::gui::config
