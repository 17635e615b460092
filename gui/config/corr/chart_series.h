#pragma once

#include "gui/chart/series.h"

namespace varn::gui::config::corr {

// The reference curve of a correlation channel: not bound to a channel, red.
class VARN_GUI_EXPORT chart_series : public gui::chart::series
{
    Q_OBJECT

public:
    chart_series(::chart::axis_horz* x_axis, ::chart::axis_vert* y_axis);
    ~chart_series() override;

public Q_SLOTS:
    QString name() const override;
};

} // namespace varn::gui::config::corr
