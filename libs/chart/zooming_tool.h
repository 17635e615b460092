#pragma once

#include "chart/chart_export.h"

#include <QtCore/QPointer>

#include <vector>

namespace chart {

class axis;
class widget;

// The zoom history of a widget: a stack of the ranges of all its axes.
// The widget pushes before every rubber-band zoom; undo() pops the newest
// entry and gives its axes their ranges back (axes deleted since are
// skipped).
class CHART_EXPORT zooming_tool
{
public:
    explicit zooming_tool(widget* owner);

    void push_axes();
    void undo();
    bool is_undo_possible() const { return !_stack.empty(); }
    void clear() { _stack.clear(); }
    // Whether the widget's gestures zoom now: its interaction flag is on
    // and it is in the normal tool mode.
    bool is_active() const;

private:
    struct entry
    {
        QPointer<axis> target;
        double min;
        double max;
    };

    widget* _owner;
    std::vector<std::vector<entry>> _stack;
};

} // namespace chart
