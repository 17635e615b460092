/*
 * Keeps an axis's visible range, boundaries and scale, maps values to widget pixels, and paints
 * ticks, labels and grid. Every change to the range goes through set_range: it drops non-finite
 * ends, orders them, repairs them for the scale (fix_for_scale), optionally pushes them into the
 * boundaries (clamp), and then stores them. It then refreshes the cached scale-space range (_smin,
 * _srange), the editors and the drawing. Layout reaches the axis through set_widget_pos, which
 * sets the pixel mapping (_p0, _len). Mapping uses both halves, so update_scaled must follow any
 * change of range or scale, and update_mapping any change of geometry or direction.
 */
#include "chart/axis.h"

#include "chart/editor/label.h"
#include "chart/widget.h"

#include <QtCore/QLocale>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsProxyWidget>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsView>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace chart {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// The largest tick count an axis draws, whatever its length.
constexpr double max_ticks = 200.0;

} // namespace

axis::axis(int orient)
    : _editor_min(new editor::label(this))
    , _editor_max(new editor::label(this))
    , _orient(orient)
    , _lower(-infinity)
    , _upper(infinity)
{
    // An entered value replaces one end and keeps the other, in as_given mode, so the entry is not
    // pushed into the boundaries and the range signal is emitted.
    connect(_editor_min, &editor::label::value_entered, this,
            [this](double value) { set_range(value, _max, as_given, false); });
    connect(_editor_max, &editor::label::value_entered, this,
            [this](double value) { set_range(_min, value, as_given, false); });
    // Starts from a 100 by 100 area so the mapping has a nonzero length before the layout places
    // the axis.
    _rect = _plot = QRectF(0, 0, 100, 100);
    update_mapping();
    update_scaled();
    // The derived axis places the editors; it is not built yet.
    _editor_min->set_value(_min, _prec);
    // The editors are filled directly because update_editors calls place_editors, which is pure
    // virtual while the base is being built.
    _editor_max->set_value(_max, _prec);
}

axis::~axis() = default;

void axis::set_range(double min, double max, int mode, bool quiet)
{
    if (!std::isfinite(min) || !std::isfinite(max))
        return;
    if (min > max)
        std::swap(min, max);
    // The range is repaired before it is clamped, so clamp sees a nonempty range with positive
    // ends on a logarithmic axis; for example, on a linear axis (5, 5) becomes (4.5, 5.5).
    fix_for_scale(min, max);
    if (mode == within_boundaries)
        clamp(min, max);
    _min = min;
    _max = max;
    update_scaled();
    update_editors();
    // With _immediate_update off, the change shows at the next redraw of the chart.
    if (_immediate_update)
        redraw();
    if (!quiet)
        emit signal_range_changed();
}

void axis::set_range(int mode, bool quiet)
{
    // An infinite boundary keeps the current end: with boundaries (-inf, 10) and range (2, 5),
    // this asks for (2, 10).
    set_range(std::isfinite(_lower) ? _lower : _min, std::isfinite(_upper) ? _upper : _max, mode, quiet);
}

void axis::set_boundaries(double lower, double upper, int mode)
{
    // Infinite boundaries pass this check and mean no limit on that side; only NaN is rejected.
    if (std::isnan(lower) || std::isnan(upper))
        return;
    if (lower > upper)
        std::swap(lower, upper);
    _lower = lower;
    _upper = upper;
    if (mode == within_boundaries)
        set_range(_min, _max, within_boundaries, false);
}

void axis::set_scale(int scale)
{
    // Any value other than logarithmic selects linear.
    scale = scale == logarithmic ? logarithmic : linear;
    if (scale == get_scale())
        return;
    // The scale is stored first, so fix_for_scale and get_paint_value below work in the new scale.
    // Example: switching to logarithmic with range (-1, 100) and no positive lower boundary gives
    // (1e-4, 100).
    _scale.store(scale, std::memory_order_relaxed);
    double min = _min;
    double max = _max;
    fix_for_scale(min, max);
    if (min != _min || max != _max) {
        // set_range then does the rest, including the signal; when the ends stay as they were, the
        // scale change emits no signal.
        set_range(min, max, as_given, false);
        return;
    }
    update_scaled();
    update_editors();
    if (_immediate_update)
        redraw();
}

double axis::log_paint_value(double value)
{
    // DBL_MIN is the smallest normal positive double, so non-positive values map to about -308
    // instead of -inf or NaN.
    return std::log10(value > 0.0 ? value : DBL_MIN);
}

double axis::get_value(double paint_value) const
{
    return get_scale() == linear ? paint_value : std::pow(10.0, paint_value);
}

void axis::scale(const QPointF& point, double factor)
{
    if (!(factor > 0.0) || !std::isfinite(factor))
        return;
    const double s = map_widget_to_scaled(_orient == horizontal ? point.x() : point.y());
    // Both ends move toward or away from s in proportion, so s keeps its pixel. Example: linear
    // range 0..100, point at value 25, factor 0.5: s0 = 12.5 and s1 = 62.5. A factor above 1 zooms
    // out.
    const double s0 = s - (s - _smin) * factor;
    const double s1 = s + (max_scaled() - s) * factor;
    set_range(get_value(s0), get_value(s1), within_boundaries, false);
}

void axis::set_prec(int prec)
{
    // 17 significant digits are enough to round-trip any double.
    _prec = std::clamp(prec, 1, 17);
    update_editors();
    redraw();
}

void axis::set_title(const QString& title)
{
    _title = title;
    update();
}

void axis::set_color(const QColor& color)
{
    _color = color;
    update();
}

void axis::set_visible_grid(bool on)
{
    _grid = on;
    update();
}

void axis::set_pos(double from, double to)
{
    from = std::clamp(from, 0.0, 1.0);
    to = std::clamp(to, 0.0, 1.0);
    if (from > to)
        std::swap(from, to);
    _from = from;
    _to = to;
    if (!scene())
        return;
    // The layout belongs to the chart widget, so each chart widget viewing this scene lays out
    // again; views of other types are skipped.
    for (QGraphicsView* view : scene()->views())
        if (auto* chart = qobject_cast<widget*>(view))
            chart->update_layout();
}

void axis::set_widget_pos(QWidget* widget, const QRectF& r)
{
    // Qt needs this call before boundingRect changes, and boundingRect returns _rect.
    prepareGeometryChange();
    _rect = r;
    _plot = plot_part(r, QFontMetricsF(widget ? widget->font() : QFont()));
    update_mapping();
    place_editors();
}

double axis::strip_width(const QFontMetricsF& fm)
{
    // Room for a sample label, a line for the rotated title that axis_vert draws at the strip's
    // left edge, and a 10 pixel margin, rounded up to whole pixels.
    return std::ceil(fm.horizontalAdvance(QStringLiteral("-0.000000")) + fm.height() + 10.0);
}

double axis::strip_height(const QFontMetricsF& fm)
{
    // Two text lines, the labels and the title below them, plus 8 pixels.
    return std::ceil(2.0 * fm.height() + 8.0);
}

void axis::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget* widget)
{
    const QFontMetricsF fm(painter->font());
    const QPen pen(_color, 0);
    // The grid is the axis colour faded into the chart's background, opaque:
    // translucent lines cost the raster engine far more.
    QColor background = Qt::white;
    if (auto* view = widget ? qobject_cast<QGraphicsView*>(widget->parentWidget()) : nullptr)
        if (view->backgroundBrush().style() == Qt::SolidPattern)
            background = view->backgroundBrush().color();
    // Mixes 30% of the axis colour with 70% of the background; a black axis on white gives a grey
    // of 0.7 in each channel.
    const QColor grid_color = QColor::fromRgbF(0.3f * _color.redF() + 0.7f * background.redF(),
                                               0.3f * _color.greenF() + 0.7f * background.greenF(),
                                               0.3f * _color.blueF() + 0.7f * background.blueF());
    const QPen grid_pen(grid_color, 0, Qt::DotLine);
    painter->setPen(pen);
    painter->drawLine(axis_line());

    // Labels keep clear of the value editors.
    const QMarginsF gap = _orient == horizontal ? QMarginsF(4, 0, 4, 0) : QMarginsF(0, 2, 0, 2);
    // Editor boxes in axis coordinates, widened by the gap; a label that touches one is not drawn,
    // but its grid line and mark still are.
    const QRectF min_box = _editor_min->mapRectToParent(_editor_min->boundingRect()) + gap;
    const QRectF max_box = _editor_max->mapRectToParent(_editor_max->boundingRect()) + gap;
    const double from = _orient == horizontal ? _plot.left() : _plot.top();
    const double to = _orient == horizontal ? _plot.right() : _plot.bottom();
    double step = 0.0;
    for (double value : ticks(tick_spacing(), step)) {
        const double pixel = map_to_widget(value);
        // Half a pixel of tolerance keeps end ticks that rounding puts just outside the plot.
        if (pixel < from - 0.5 || pixel > to + 0.5)
            continue;
        const QString text = label_text(value, step);
        const tick_geometry tick = tick_at(pixel, fm.horizontalAdvance(text), fm);
        if (_grid) {
            painter->setPen(grid_pen);
            painter->drawLine(tick.grid);
            painter->setPen(pen);
        }
        painter->drawLine(tick.mark);
        if (!tick.label.intersects(min_box) && !tick.label.intersects(max_box))
            painter->drawText(tick.label, tick.align, text);
    }
    if (!_title.isEmpty())
        paint_title(painter, fm);
}

void axis::draw_label(QPainter* painter, const QRectF& box, int align, const QString& text,
                      const QColor& color) const
{
    painter->save();
    painter->setPen(color);
    const QString shown = painter->fontMetrics().elidedText(text, Qt::ElideRight, int(box.width()));
    painter->drawText(box, align, shown);
    painter->restore();
}

std::vector<double> axis::ticks(double spacing, double& step) const
{
    std::vector<double> values;
    // Tick count from the pixel length: a 900 pixel axis with spacing 90 asks for 10 ticks, and
    // the count always stays between 2 and max_ticks.
    const double count = std::clamp(std::abs(_len) / spacing, 2.0, max_ticks);
    step = 0.0;
    if (get_scale() == logarithmic) {
        const double s0 = _smin;
        const double s1 = max_scaled();
        if (s1 - s0 >= 1.0) {
            // Spans of a decade or more get ticks at whole decades, every `every` decades; scale
            // 0..6 with count 3 gives 1, 100, 1e4 and 1e6.
            const double every = std::max(1.0, std::ceil((s1 - s0) / count));
            for (double k = std::ceil(s0 / every) * every; k <= s1 + 1e-9; k += every)
                values.push_back(std::pow(10.0, k));
        } else {
            // Shorter spans get 1, 2 and 5 times each power of ten that lies in the range.
            for (double k = std::floor(s0); k <= std::ceil(s1); k += 1.0)
                for (double m : {1.0, 2.0, 5.0}) {
                    const double v = m * std::pow(10.0, k);
                    if (v >= _min && v <= _max)
                        values.push_back(v);
                }
        }
        // Fewer than two logarithmic ticks fall back to the linear steps below, which makes step
        // nonzero.
        if (values.size() >= 2)
            return values;
        values.clear();
    }
    const double raw = (_max - _min) / count;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double norm = raw / magnitude;
    // The raw step is rounded to 1, 2, 5 or 10 times a power of ten. Example: range 0..250 with
    // count 10 gives raw 25, norm 2.5, step 20, and ticks 0, 20, ..., 240.
    step = (norm < 1.5 ? 1.0 : norm < 3.0 ? 2.0 : norm < 7.0 ? 5.0 : 10.0) * magnitude;
    const double first = std::ceil(_min / step - 1e-9);
    const double last = std::floor(_max / step + 1e-9);
    for (double k = first; k <= last && values.size() <= size_t(max_ticks); k += 1.0) {
        const double v = k * step;
        // Values a rounding error away from zero become 0, so the label shows 0 and not a tiny
        // number.
        values.push_back(std::abs(v) < step * 1e-9 ? 0.0 : v);
    }
    return values;
}

QString axis::label_text(double value, double step) const
{
    if (step > 0.0 && step >= 1e-6 && std::abs(value) < 1e7) {
        // Decimals follow the step: a step of 0.05 gives 2 and a step of 20 gives 0, never more
        // than _prec. The C locale always writes '.' as the decimal point.
        const int decimals = std::clamp(int(-std::floor(std::log10(step) + 1e-9)), 0, _prec);
        return QLocale::c().toString(value, 'f', decimals);
    }
    return QLocale::c().toString(value, 'g', _prec);
}

void axis::redraw()
{
    if (scene())
        scene()->update();
    else
        update();
}

void axis::update_mapping()
{
    if (_orient == horizontal) {
        _p0 = _plot.left();
        // The length is at least 1 pixel, so map_widget_to_scaled never divides by zero.
        _len = std::max(_plot.width(), 1.0);
    } else if (_direction == 0) {
        _p0 = _plot.bottom();
        // A negative length with p0 at the bottom makes larger values rise.
        _len = -std::max(_plot.height(), 1.0);
    } else {
        _p0 = _plot.top();
        _len = std::max(_plot.height(), 1.0);
    }
}

void axis::place_proxies(QPointF start, double direction)
{
    double x = start.x();
    for (QGraphicsProxyWidget* proxy : std::as_const(_proxies)) {
        if (!proxy->isVisible())
            continue;
        const double width = proxy->size().width();
        // A negative direction lays the row from right to left, ending at start; each proxy is
        // followed by a 2 pixel gap.
        if (direction < 0) {
            x -= width;
            proxy->setPos(x, start.y());
            x -= 2.0;
        } else {
            proxy->setPos(x, start.y());
            x += width + 2.0;
        }
    }
}

void axis::update_scaled()
{
    _smin = get_paint_value(_min);
    _srange = get_paint_value(_max) - _smin;
    // Keeps _srange positive, so scaled_mapping never divides by zero or a negative.
    if (!(_srange > 0.0))
        _srange = DBL_MIN;
}

void axis::update_editors()
{
    _editor_min->set_value(_min, _prec);
    _editor_max->set_value(_max, _prec);
    place_editors();
}

void axis::clamp(double& min, double& max) const
{
    const bool log = get_scale() == logarithmic;
    // Clamping works in scale space. On a logarithmic axis, a non-positive boundary sets no limit
    // on that side.
    const double lo = log && !(_lower > 0.0) ? -infinity : get_paint_value(_lower);
    const double hi = log && !(_upper > 0.0) ? infinity : get_paint_value(_upper);
    if (!(hi > lo))
        return;
    double s0 = get_paint_value(min);
    double s1 = get_paint_value(max);
    const double width = s1 - s0;
    // A range at least as wide as two finite boundaries becomes exactly the boundaries.
    if (std::isfinite(lo) && std::isfinite(hi) && width >= hi - lo) {
        min = _lower;
        max = _upper;
        return;
    }
    // Otherwise the range is shifted and keeps its scaled width. With boundaries 0..100, the range
    // -20..30 becomes 0..50.
    if (s0 < lo) {
        min = _lower;
        max = get_value(lo + width);
    } else if (s1 > hi) {
        max = _upper;
        min = get_value(hi - width);
    }
}

void axis::fix_for_scale(double& min, double& max) const
{
    if (get_scale() == logarithmic) {
        if (!(max > 0.0))
            max = _upper > 0.0 && std::isfinite(_upper) ? _upper : 1.0;
        if (!(min > 0.0))
            min = _lower > 0.0 && _lower < max ? _lower : max * 1e-6;
        if (!(get_paint_value(max) > get_paint_value(min))) {
            // Equal ends are widened by half a decade each way: 10..10 becomes about 3.16..31.6.
            min /= std::sqrt(10.0);
            max *= std::sqrt(10.0);
        }
        return;
    }
    if (!(max > min)) {
        // For example, min = max = 1e7 is widened by 10 on each side, and small values are widened
        // by 0.5.
        const double d = std::max(0.5, std::abs(min) * 1e-6);
        min -= d;
        max += d;
    }
}

} // namespace chart
