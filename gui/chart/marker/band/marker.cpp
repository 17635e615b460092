/*
 * Builds a band marker from single's first line, a second marker line and a body between them. The
 * body listens to both lines and to position_changed, and reports the centre of its number so that
 * set_label_pos1 can centre the label there. The placing tool drives draw and add_point, which
 * count clicks. The setters for left, right and width pick the line to move by comparing
 * positions. Saving and loading add the second line's position and the value type to what single
 * stores.
 */
#include "gui/chart/marker/band/marker.h"

#include "gui/chart/marker/band/body.h"
#include "gui/chart/marker/label.h"
#include "gui/chart/marker/line.h"

#include "chart/axis_horz.h"
#include "chart/series/series.h"

#include <algorithm>
#include <cmath>

namespace varn::gui::chart::marker::band {

marker::marker(::chart::series::series* s, gui::chart::axis_y* axis, bool dark)
    : single(s, axis, dark)
    , _second(new gui::chart::marker::line(s, axis, -1, false, Qt::Vertical))
    , _body(nullptr)
{
    // The first line's own caption is hidden for the same reason.
    first_line()->set_caption_visible(false);
    add(_second, true);
    connect_line(_second);
    // The body needs both lines, so it is built only after the second line exists.
    _body = new band::body(s, first_line(), _second);
    add(_body, true);
    connect(_body, &body::signal_moved, this, &marker::line_moved);
    connect(_body, &body::center_changed, this, &marker::set_label_pos1);
    // Every move, also one set by code, reshapes the body.
    connect(this, &single::position_changed, _body, &body::bounding_line_moved);
}

marker::~marker()
{
    emit_deleting();
}

void marker::redraw_body()
{
    _body->bounding_line_moved();
}

double marker::left() const
{
    return std::min(first_line()->pos(), _second->pos());
}

double marker::right() const
{
    return std::max(first_line()->pos(), _second->pos());
}

double marker::band_width() const
{
    return std::abs(first_line()->pos() - _second->pos());
}

void marker::add_point(const QPointF&)
{
    // The first click (count 0) only increments the count. The second click (count 1) completes
    // the marker. Later clicks only increment.
    if (_clicks++ == 1)
        complete();
    redraw_body();
}

void marker::draw(const QPointF& point)
{
    // Trace: with one click made, draw at x = 5 leaves the first line where it is and moves only
    // the second line to 5.
    if (_clicks < 1)
        first_line()->set_pos(point.x());
    if (_clicks < 2)
        _second->set_pos(point.x());
    line_moved();
    redraw_body();
}

bool marker::contains(const QPointF& p) const
{
    // Each part is tested in its own coordinates, with the scene point mapped into each one.
    for (const QGraphicsItem* item : {static_cast<const QGraphicsItem*>(first_line()),
                                      static_cast<const QGraphicsItem*>(_second), static_cast<const QGraphicsItem*>(_body)})
        if (item->contains(item->mapFromScene(p)))
            return true;
    return false;
}

void marker::set_idx(int i)
{
    // The body paints the number, so it is repainted only when the index really changes.
    if (i != idx())
        _body->update();
    single::set_idx(i);
}

void marker::set_width(double w)
{
    first_line()->set_width(w);
    _second->set_width(w);
}

void marker::set_axis(gui::chart::axis_y* axis)
{
    single::set_axis(axis);
    redraw_body();
}

void marker::set_left(double x)
{
    gui::chart::marker::line* l = first_line()->pos() < _second->pos() ? first_line() : _second;
    l->set_pos(x);
    redraw_body();
    line_moved();
}

void marker::set_right(double x)
{
    gui::chart::marker::line* l = first_line()->pos() > _second->pos() ? first_line() : _second;
    l->set_pos(x);
    redraw_body();
    line_moved();
}

void marker::set_band_width(double w)
{
    // The width is measured from the left line. With the first line at 2, the second at 5 and w =
    // 4, the second line goes to 6 before any snapping.
    const bool second_right = _second->pos() > first_line()->pos();
    gui::chart::marker::line* l = second_right ? _second : first_line();
    gui::chart::marker::line* other = second_right ? first_line() : _second;
    l->set_pos(other->pos() + w);
    redraw_body();
    line_moved();
}

void marker::set_type(int type)
{
    // An unchanged type sends no signal.
    if (type == _value_type)
        return;
    _value_type = type;
    // Through the constructor's connection, this also reshapes the body.
    Q_EMIT position_changed();
}

// Left empty because the body's center_changed drives set_label_pos1 instead.
void marker::set_label_pos()
{
}

void marker::set_label_pos1(double centre)
{
    ::chart::series::series* s = parent_series();
    if (!s || !s->axis_x())
        return;
    const ::chart::axis_horz* x = s->axis_x();
    // The label stands left of its x: to centre it on the number its x is
    // half its width right of the number's centre, but not beyond the plot.
    const double w = text_label()->boundingRect().width();
    // Example: a label 10 px wide with its centre 3 px right of plot_left would start 2 px left of
    // the plot. Its x is therefore put at plot_left + 10, which makes its left edge plot_left.
    const double plot_left = x->map_to_widget(x->min());
    if (centre - w * 0.5 < plot_left)
        text_label()->set_x(x->map_from_widget(plot_left + w));
    else
        text_label()->set_x(std::min(x->max(), x->map_from_widget(centre + w * 0.5)));
}

void marker::save(QDomElement& element)
{
    single::save(element);
    // 17 significant digits let the double be read back unchanged.
    element.setAttribute(QStringLiteral("pos1"), QString::number(_second->pos(), 'g', 17));
    element.setAttribute(QStringLiteral("value_type"), _value_type);
}

void marker::load(const QDomElement& element)
{
    _value_type = element.attribute(QStringLiteral("value_type"), QStringLiteral("0")).toInt();
    // The type and second line are restored before single::load restores the rest. Missing
    // attributes give 0.
    _second->set_pos(element.attribute(QStringLiteral("pos1"), QStringLiteral("0")).toDouble());
    redraw_body();
    single::load(element);
}

QJsonObject marker::to_json()
{
    QJsonObject o = single::to_json();
    o[QStringLiteral("pos1")] = _second->pos();
    o[QStringLiteral("value_type")] = _value_type;
    return o;
}

void marker::from_json(const QJsonObject& object)
{
    // Missing keys give 0 for both values.
    _value_type = object.value(QStringLiteral("value_type")).toInt(0);
    _second->set_pos(object.value(QStringLiteral("pos1")).toDouble(0));
    redraw_body();
    single::from_json(object);
}

} // namespace varn::gui::chart::marker::band
