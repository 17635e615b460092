/*
 * Records the min and max of every axis of the owning widget as one snapshot per push, and undo
 * restores the newest snapshot.
 */
#include "chart/zooming_tool.h"

#include "chart/axis_horz.h"
#include "chart/axis_vert.h"
#include "chart/widget.h"

namespace chart {

zooming_tool::zooming_tool(widget* owner)
    : _owner(owner)
{
}

void zooming_tool::push_axes()
{
    std::vector<entry> ranges;
    for (axis* a : _owner->all_axes())
        ranges.push_back({a, a->min(), a->max()});
    _stack.push_back(std::move(ranges));
}

void zooming_tool::undo()
{
    if (_stack.empty())
        return;
    // The snapshot is moved out and popped before any range is set, so the stack is already
    // shorter while the axes update.
    const std::vector<entry> ranges = std::move(_stack.back());
    _stack.pop_back();
    for (const entry& e : ranges)
        if (e.target)
            e.target->set_range(e.min, e.max, axis::as_given, false);
}

bool zooming_tool::is_active() const
{
    return _owner->is_interactive() && _owner->tool_mode() == widget::tool_normal;
}

} // namespace chart
