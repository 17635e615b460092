#pragma once

#include "chart/axis.h"
#include "chart/editor/label.h"

namespace varn::gui::chart {

// The colours of an axis for the chart's theme: white text and lines on
// black, or black on white, value editors included. Both axis classes call
// it with their editors (after announcing the geometry change).
inline void apply_axis_theme(::chart::axis& axis, ::chart::editor::label* min, ::chart::editor::label* max,
                             bool dark)
{
    const QColor ink = dark ? Qt::white : Qt::black;
    const QColor background = dark ? Qt::black : Qt::white;
    for (::chart::editor::label* editor : {min, max}) {
        editor->set_color(ink);
        editor->set_background(background);
    }
    axis.set_color(ink);
}

} // namespace varn::gui::chart
