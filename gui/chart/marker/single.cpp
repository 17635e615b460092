/*
 * Implements the basic marker as one vertical line plus one text label, both added to the
 * instrument, with the label's x following the line. Every move goes through move_line, which sets
 * the line (snapping through the chart) and then either raises position_changed or only re-places
 * the label. _label_shown remembers the label's wanted visibility, so hiding and showing the
 * marker restores it. Save and load use XML attributes, and the JSON object has the same keys plus
 * the axis index. Loading sets the position first and the visibility last.
 */
#include "gui/chart/marker/single.h"

#include "gui/chart/axis_y.h"
#include "gui/chart/marker/label.h"
#include "gui/chart/marker/line.h"

#include "chart/axis_horz.h"
#include "chart/series/series.h"

#include <limits>

namespace varn::gui::chart::marker {

namespace {

bool is_one(const QDomElement& element, const QString& name)
{
    // A missing attribute counts as 1 (on), and a non-number reads as 0 (off).
    return element.attribute(name, QStringLiteral("1")).toInt() == 1;
}

// JSON switches: a boolean as itself, anything else as an integer that
// means on when it is 1 (missing: on).
bool json_switch(const QJsonValue& v)
{
    // A string, or a number that is not whole such as 0.5, makes toInt fall back to 1, so it reads
    // as on.
    return v.isBool() ? v.toBool() : v.toInt(1) == 1;
}

} // namespace

single::single(::chart::series::series* s, gui::chart::axis_y* axis, bool dark)
    : instrument(s)
    , _line(new marker::line(s, axis, -1, true, Qt::Vertical))
    , _label(nullptr)
    , _axis(axis)
{
    // The colour is assigned directly, so no color_changed is emitted while the marker is being
    // built.
    _color = dark ? Qt::white : Qt::black;
    add(_line, true);
    // This forwards the line's snap requests through this marker's get_nearest_x signal, and makes
    // its drags run line_moved.
    connect_line(_line);
    _label = new marker::label(s);
    // The label text is black in both themes.
    _label->set_color(Qt::black);
    add(_label, true);
    // The remembered label visibility starts as whatever the new label reports.
    _label_shown = _label->isVisible();
}

single::~single()
{
    emit_deleting();
}

void single::connect_line(marker::line* l)
{
    connect(l, &chart_line::get_nearest_x, this, &single::get_nearest_x);
    connect(l, &chart_line::signal_moved, this, &single::line_moved);
}

void single::emit_deleting()
{
    // std::exchange returns the old flag, so only the first call emits, whether that call is
    // explicit or comes from the destructor.
    if (std::exchange(_deleting_announced, true))
        return;
    Q_EMIT deleting();
}

void single::add_point(const QPointF&)
{
}

void single::draw(const QPointF&)
{
}

void single::set_visible(bool visible)
{
    // Hiding leaves _label_shown untouched. Showing puts the label back to the remembered state
    // after the base call.
    instrument::set_visible(visible);
    if (visible)
        _label->setVisible(_label_shown);
}

void single::move_line(double x)
{
    // The line may snap back to where it already was. For example, a request for 5.2 that snaps to
    // the current 5.0 only re-places the label and raises no position_changed.
    const double before = _line->pos();
    _line->set_pos(x);
    if (_line->pos() != before)
        line_moved();
    else
        set_label_pos();
}

void single::set_pos(double x)
{
    move_line(x);
}

double single::pos() const
{
    return _line->pos();
}

bool single::contains(const QPointF& p) const
{
    // The scene point is first mapped into the line's own coordinates.
    return _line->contains(_line->mapFromScene(p));
}

int single::idx() const
{
    return _line->idx();
}

void single::set_idx(int i)
{
    // idx_changed fires only when the index really changes.
    if (i == _idx)
        return;
    _line->set_idx(i);
    _idx = i;
    Q_EMIT idx_changed();
}

double single::value_at(gui::chart::series* c)
{
    if (!_axis || !_axis->is_containes(c))
        return std::numeric_limits<double>::quiet_NaN();
    // The curve is read at the marker's current x.
    return line::curve_value(c, pos());
}

void single::set_width(double w)
{
    _line->set_width(w);
}

double single::width() const
{
    return _line->width();
}

QString single::label() const
{
    return _label->text();
}

void single::set_label(QString text)
{
    _label->set_text(text);
}

bool single::label_visible() const
{
    return _label_shown;
}

void single::set_label_visible(bool visible)
{
    // A hidden marker keeps its label hidden until it is shown again.
    if (!is_visible()) {
        _label_shown = visible;
        return;
    }
    _label->setVisible(visible);
    // The value is read back, so _label_shown records what the label actually did.
    _label_shown = _label->isVisible();
}

void single::save(QDomElement& element)
{
    // The metaObject class name lets a derived marker save its own type.
    element.setAttribute(QStringLiteral("type"), QString::fromLatin1(metaObject()->className()));
    element.setAttribute(QStringLiteral("color"), QString::number(color().rgba()));
    element.setAttribute(QStringLiteral("width"), width());
    // 17 significant digits let a double come back unchanged.
    element.setAttribute(QStringLiteral("pos"), QString::number(pos(), 'g', 17));
    element.setAttribute(QStringLiteral("label"), label());
    element.setAttribute(QStringLiteral("label_visible"), label_visible() ? 1 : 0);
    element.setAttribute(QStringLiteral("visible"), is_visible() ? 1 : 0);
}

void single::load(const QDomElement& element)
{
    // Visibility comes last: set_label_visible either stores or applies the value depending on
    // whether the marker is shown, and set_visible then brings the label back in line.
    set_pos(element.attribute(QStringLiteral("pos"), QStringLiteral("0")).toDouble());
    // Red, green and blue only: the marker comes back opaque.
    set_color(QColor(QRgb(element.attribute(QStringLiteral("color"), QStringLiteral("0")).toUInt())));
    set_width(element.attribute(QStringLiteral("width"), QStringLiteral("1")).toInt());
    set_label(element.attribute(QStringLiteral("label")));
    set_label_visible(is_one(element, QStringLiteral("label_visible")));
    set_visible(is_one(element, QStringLiteral("visible")));
}

QJsonObject single::to_json()
{
    QJsonObject o;
    o[QStringLiteral("type")] = QString::fromLatin1(metaObject()->className());
    // qint64 holds ARGB values above 2^31 exactly, which an int would not.
    o[QStringLiteral("color")] = qint64(color().rgba());
    o[QStringLiteral("width")] = width();
    o[QStringLiteral("pos")] = pos();
    o[QStringLiteral("label")] = label();
    o[QStringLiteral("label_visible")] = label_visible();
    o[QStringLiteral("visible")] = is_visible();
    // When there is no axis, -1 is written.
    o[QStringLiteral("axis")] = _axis ? _axis->index() : -1;
    return o;
}

void single::from_json(const QJsonObject& o)
{
    set_pos(o.value(QStringLiteral("pos")).toDouble(0));
    // The ARGB value, written unsigned; a signed 32-bit form reads the same.
    // Red, green and blue only, as from XML.
    set_color(QColor(QRgb(quint32(o.value(QStringLiteral("color")).toInteger(0)))));
    set_width(o.value(QStringLiteral("width")).toInt(1));
    set_label(o.value(QStringLiteral("label")).toString());
    set_label_visible(json_switch(o.value(QStringLiteral("label_visible"))));
    set_visible(json_switch(o.value(QStringLiteral("visible"))));
}

void single::set_theme(bool dark)
{
    // Only a marker still in the old theme's default colour changes. For example, switching to
    // dark turns a black marker white, but a red one stays red.
    const QColor other = dark ? Qt::black : Qt::white;
    if (color() == other)
        set_color(dark ? Qt::white : Qt::black);
}

void single::set_axis(gui::chart::axis_y* axis)
{
    _axis = axis;
    // Every marker::line among the primitives is updated, including lines that a derived marker
    // adds.
    for (::chart::instrument::primitive::primitive* p : primitives())
        if (auto* l = qobject_cast<marker::line*>(p))
            l->set_axis(axis);
    // The curves read may change with the axis, so listeners are told as if the marker had moved.
    Q_EMIT position_changed();
}

void single::line_moved()
{
    set_label_pos();
    Q_EMIT position_changed();
}

void single::set_label_pos()
{
    _label->set_x(pos());
}

void single::set_color(QColor color)
{
    // The early return keeps set_theme and load from emitting color_changed for an unchanged
    // colour.
    if (color == this->color())
        return;
    instrument::set_color(color);
    Q_EMIT color_changed();
}

void single::set_widget_pos(int x)
{
    ::chart::series::series* s = parent_series();
    // Without a series or an x axis, a pixel cannot be turned into a value, so nothing happens.
    if (!s || !s->axis_x())
        return;
    move_line(s->axis_x()->map_from_widget(x));
}

void single::update_pos()
{
    // Setting the current position again re-runs snapping. position_changed fires only if the
    // allowed position has changed.
    set_pos(pos());
}

} // namespace varn::gui::chart::marker
