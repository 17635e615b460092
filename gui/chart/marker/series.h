#pragma once

#include "gui/chart/series.h"

namespace varn::gui::chart::marker {

// The chart's curve that every marker is placed on: no channel, no points,
// drawn above the curves.
class VARN_GUI_EXPORT series : public gui::chart::series
{
    Q_OBJECT

public:
    series(::chart::axis_horz* x_axis, ::chart::axis_vert* y_axis, QObject* parent);
    ~series() override;

    QString name() const override;
};

} // namespace varn::gui::chart::marker
