#include "gui/chart/marker/view/header/values_horz.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

namespace varn::gui::chart::marker::view::header {

values_horz::values_horz(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
{
}

values_horz::~values_horz() = default;

void values_horz::paintSection(QPainter* painter, const QRect& rect, int logical_index) const
{
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    QHeaderView::paintSection(painter, rect, logical_index);
    painter->restore();
    painter->save();
    painter->setPen(Qt::darkGray);
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    if (logical_index == 0)
        painter->drawLine(rect.topLeft(), rect.bottomLeft());
    // A marker's number and value columns read as one group.
    if (logical_index % 2 == 0)
        painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->restore();
}

void values_horz::mousePressEvent(QMouseEvent* event)
{
    Q_EMIT section_clicked(logicalIndexAt(event->position().toPoint()));
    Q_EMIT mouse_pressed(event->globalPosition().toPoint());
    QHeaderView::mousePressEvent(event);
}

void values_horz::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        Q_EMIT mouse_moved(event->globalPosition().toPoint());
    QHeaderView::mouseMoveEvent(event);
}

} // namespace varn::gui::chart::marker::view::header
