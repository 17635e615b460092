/*
 * Draws a point as a filled dot of fixed pixel radius at its widget position. A drag maps the
 * press position plus the drag offset back to axis units.
 */
#include "chart/instrument/point.h"

#include <QtGui/QPainter>

namespace chart::instrument::primitive {

namespace {

constexpr double radius = 3.0;

} // namespace

point::point(::chart::series::series* series)
    : primitive(series)
{
    setFlags(ItemIsMovable | ItemSendsGeometryChanges);
}

void point::set_pos(double x, double y)
{
    prepareGeometryChange();
    _pos = QPointF(x, y);
}

QRectF point::boundingRect() const
{
    if (!parent_series())
        return {};
    // One pixel beyond the radius leaves room for the pen, so a radius-3 dot gets an 8 by 8 box.
    const double r = radius + 1.0;
    return QRectF(widget_pos() - QPointF(r, r), QSizeF(2 * r, 2 * r));
}

void point::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setPen(_pen);
    painter->setBrush(_pen.color());
    painter->drawEllipse(widget_pos(), radius, radius);
}

void point::begin_drag()
{
    _press_pos = widget_pos();
}

void point::drag(const QPointF& offset)
{
    const QPointF to = map_from_widget(_press_pos + offset);
    set_pos(to.x(), to.y());
}

} // namespace chart::instrument::primitive
