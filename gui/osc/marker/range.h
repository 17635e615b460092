#pragma once

#include "gui/chart/marker/band/marker.h"

namespace varn::gui::osc::marker {

// A band between two lines whose value on a curve of its axis is a
// statistic of the curve's samples inside the band (both lines included),
// of one of twelve kinds; NaN over fewer than two samples.
//
// The revolution-synchronous view derives its own class name from it; the
// class name is the "type" a workspace stores and the context its kind
// names are translated in.
class VARN_GUI_EXPORT range : public gui::chart::marker::band::marker
{
    Q_OBJECT

public:
    range(::chart::series::series* marker_series, gui::chart::axis_y* axis, bool dark);
    ~range() override;

    double value_at(gui::chart::series* c) override;
    // "Mean", "RMS", "MSD", "Variance", "Kurtosis", "Min", "Max",
    // "Frequency", "Period", "Offset", "Peak", "Peak to peak".
    QStringList value_types() const override;
};

} // namespace varn::gui::osc::marker
