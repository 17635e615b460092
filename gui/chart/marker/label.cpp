/*
 * Draws a marker's text turned a quarter turn, in widget pixels rather than axis values.
 * boundingRect places a rectangle whose width and height are the unturned text's height and width,
 * and paint draws the text rotated into that rectangle. An empty shape means the label never
 * catches a mouse press.
 */
#include "gui/chart/marker/label.h"

#include "chart/axis_horz.h"
#include "chart/axis_vert.h"
#include "chart/series/series.h"

#include <QtGui/QPainter>
#include <QtGui/QTextDocument>

#include <algorithm>

namespace varn::gui::chart::marker {

label::label(::chart::series::series* s)
    : ::chart::instrument::primitive::label(s)
{
}

void label::set_x(double x)
{
    set_pos(x, 0);
}

void label::set_width(double w)
{
    prepareGeometryChange();
    QFont font = document()->defaultFont();
    // Beyond 1000 QFont refuses the weight.
    const int weight = std::min(1000, int(400 + 100 * std::max(1.0, w)));
    font.setWeight(QFont::Weight(weight));
    document()->setDefaultFont(font);
}

QRectF label::boundingRect() const
{
    ::chart::series::series* s = parent_series();
    if (!s || !s->axis_x() || !s->axis_y())
        return {};
    const QRectF r = ::chart::instrument::primitive::label::boundingRect();
    double x = s->axis_x()->map_to_widget(position().x());
    const double y = s->axis_y()->map_to_widget(s->axis_y()->max());
    // The label moves left by its turned width only if that stays inside the x axis area.
    if (x - r.height() >= s->axis_x()->boundingRect().left())
        x -= r.height();
    // Width and height are swapped because the text is turned; the top sits 20 px below the top of
    // the y axis.
    return {x, y + 20, r.height(), r.width()};
}

void label::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF r = boundingRect();
    if (r.isEmpty())
        return;
    // boundingRect is already in widget pixels, so the item's transform is dropped before drawing.
    painter->resetTransform();
    painter->setPen(_pen);
    painter->setBrush(_pen.color());
    const QPointF c = r.center();
    painter->translate(c);
    painter->rotate(-90);
    painter->setFont(document()->defaultFont());
    // Turned, the rectangle is as wide as the text is long.
    const QRectF turned(-r.height() / 2, -r.width() / 2, r.height(), r.width());
    painter->drawText(turned, Qt::AlignCenter, text());
}

QPainterPath label::shape() const
{
    return {};
}

} // namespace varn::gui::chart::marker
