#pragma once

// The chart library: QGraphicsView charts with axes, point series,
// instruments and a zoom history, on Qt alone. This header brings in every
// class; code that needs one class includes its own header.
//
// Classes
//   chart::widget                     the view (widget.h)
//   chart::axis, axis_horz, axis_vert axes (axis.h, axis_horz.h, axis_vert.h)
//   chart::editor::label              the value editors at the axis ends
//   chart::series::series             a curve on two axes
//   chart::series::xy::xy             points in ascending x
//   chart::series::xy::line           their polyline, decimated at paint
//   chart::instrument::instrument     a tool made of primitives
//   chart::instrument::primitive::primitive, line, point, label
//   chart::zooming_tool               the zoom history of a widget
//
// Choices the callers leave open, as this library makes them:
//
// - Coordinates: scene coordinates are viewport pixels; "widget" positions
//   in every mapping are those pixels. Values become pixels through the
//   axis' scale: the paint value (the value, or log10 of it on a
//   logarithmic axis) is mapped linearly over the plot, exactly and
//   monotonically both ways.
// - axis::set_range(min, max, int mode, bool quiet): mode 0 (as_given)
//   takes the range as it is; mode 1 (within_boundaries) moves it into the
//   boundaries, and cuts it to them when it is wider. quiet = true sets the
//   range without signal_range_changed(); false emits it exactly once, also
//   when the range did not change. Ends that are not finite are ignored,
//   reversed ends swapped, equal ends widened (by 0.5, or by a millionth of
//   the value when that is more; by half a decade on a logarithmic axis).
//   set_range(int mode, bool quiet) is the same over the whole boundaries.
// - axis::set_boundaries(lower, upper, int mode): the limits of the zoom,
//   wheel, pan and fitting; infinite until set. Mode 0 leaves the current
//   range alone, mode 1 also moves it into the new boundaries.
// - Logarithmic axes: non-positive values paint at log10 of the smallest
//   normal double; a non-positive range end becomes the positive lower
//   boundary, or a millionth of the maximum.
// - axis_vert(direction, fixed): direction 0 lets values grow upward, 1
//   downward. fixed marks an axis whose range its owner sets by code (a dB
//   axis that a computed curve scales itself): fit_all and the gestures
//   leave it alone. It is the protected member _fixed, with no setter.
// - axis::set_pos(from, to): the share of the plot height a vertical axis'
//   band takes, 0 at the top; bands of stacked axes do not overlap when
//   their shares do not. axis::prec()/set_prec(): significant digits of the
//   value editors and labels; set_prec always asks for one redraw of the
//   chart, folded with every other request of the same event-loop turn.
//   _immediate_update off: range, boundary and scale changes wait for the
//   next redraw instead of asking for one.
// - xy::set_y(i, value, update) is the one operation safe against
//   concurrent painting: it may run in another thread while the GUI thread
//   paints and reads the points; it overwrites the y of one point in place
//   (relaxed atomic stores, as every read of y is a relaxed atomic load),
//   never reallocates and never touches the scene. Nothing may change the
//   number of points or their x values meanwhile; the owner stops its
//   writer first.
// - The bool of xy::set_data, add, clear and set_y: true asks for a repaint
//   (requests are folded until the next paint: series::_pending_paints
//   counts them and painting sets it to 0), false leaves it to the caller.
// - instrument::add(primitive, bool follow_color): the instrument owns and
//   draws the primitive; with follow_color it takes the instrument's colour
//   now and at every set_color. Primitives are child items of their series.
// - widget: the interaction flag (on by default) enables the gestures;
//   tool mode 1 (tool_normal) is the normal mode, 0 (tool_placing) feeds
//   the newest incomplete instrument and returns to 1 when it completes (or
//   at a press when there is none); the overlay item is the rubber band.
//   See widget.h for the gestures and for who owns what.
// - Painting: a pixel column holding more than two visible points is drawn
//   as its first, lowest, highest and last point through pixel centres,
//   which lights the same pixels as the whole polyline through them drawn
//   the same way (see series/line.h); the scene keeps no index and the
//   viewport is repainted whole, once per event-loop turn.

#include "chart/axis.h"
#include "chart/axis_horz.h"
#include "chart/axis_vert.h"
#include "chart/editor/label.h"
#include "chart/instrument/instrument.h"
#include "chart/instrument/label.h"
#include "chart/instrument/line.h"
#include "chart/instrument/point.h"
#include "chart/instrument/primitive.h"
#include "chart/series/line.h"
#include "chart/series/series.h"
#include "chart/series/xy.h"
#include "chart/widget.h"
#include "chart/zooming_tool.h"
