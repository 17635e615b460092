#include "gui/chart/marker/single.h"

#include "gui/chart/axis_y.h"

#include "chart/axis_horz.h"
#include "chart/series/series.h"

namespace varn::gui::chart::marker {

namespace {

bool is_one(const QDomElement& element, const QString& name)
{
    return element.attribute(name, QStringLiteral("1")).toInt() == 1;
}

} // namespace

single::single(::chart::series::series* s, gui::chart::axis_y* axis, bool dark)
    : instrument(s)
    , _line(new chart_line(s, Qt::Vertical))
    , _axis(axis)
{
    _color = dark ? Qt::white : Qt::black;
    add(_line, true);
    connect(_line, &chart_line::get_nearest_x, this, &single::get_nearest_x);
    connect(_line, &chart_line::signal_moved, this, &single::line_moved);
}

single::~single()
{
    emit_deleting();
}

void single::emit_deleting()
{
    if (std::exchange(_deleting_announced, true))
        return;
    Q_EMIT deleting();
}

void single::set_pos(double x)
{
    _line->set_pos(x);
}

double single::pos() const
{
    return _line->pos();
}

bool single::contains(const QPointF& p) const
{
    return _line->contains(_line->mapFromScene(p));
}

void single::set_idx(int i)
{
    if (i == _idx)
        return;
    _idx = i;
    Q_EMIT idx_changed();
}

void single::set_width(double w)
{
    _line->set_width(w);
}

double single::width() const
{
    return _line->width();
}

void single::save(QDomElement& element)
{
    element.setAttribute(QStringLiteral("type"), QString::fromLatin1(metaObject()->className()));
    element.setAttribute(QStringLiteral("color"), QString::number(color().rgba()));
    element.setAttribute(QStringLiteral("width"), width());
    element.setAttribute(QStringLiteral("pos"), QString::number(pos(), 'g', 17));
    element.setAttribute(QStringLiteral("visible"), is_visible() ? 1 : 0);
}

void single::load(const QDomElement& element)
{
    set_pos(element.attribute(QStringLiteral("pos"), QStringLiteral("0")).toDouble());
    // Red, green and blue only: the marker comes back opaque.
    set_color(QColor(QRgb(element.attribute(QStringLiteral("color"), QStringLiteral("0")).toUInt())));
    set_width(element.attribute(QStringLiteral("width"), QStringLiteral("1")).toInt());
    set_visible(is_one(element, QStringLiteral("visible")));
}

void single::set_theme(bool dark)
{
    const QColor other = dark ? Qt::black : Qt::white;
    if (color() == other)
        set_color(dark ? Qt::white : Qt::black);
}

void single::set_axis(gui::chart::axis_y* axis)
{
    _axis = axis;
    Q_EMIT position_changed();
}

void single::line_moved()
{
    Q_EMIT position_changed();
}

void single::set_color(QColor color)
{
    if (color == this->color())
        return;
    instrument::set_color(color);
    Q_EMIT color_changed();
}

void single::set_widget_pos(int x)
{
    ::chart::series::series* s = parent_series();
    if (!s || !s->axis_x())
        return;
    _line->set_pos(s->axis_x()->map_from_widget(x));
}

void single::update_pos()
{
    set_pos(pos());
}

} // namespace varn::gui::chart::marker
