#include "gui/chart/marker/view/header/values.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

namespace varn::gui::chart::marker::view::header {

values::values(QWidget* parent)
    : QHeaderView(Qt::Vertical, parent)
{
}

values::~values() = default;

void values::paintSection(QPainter* painter, const QRect& rect, int logical_index) const
{
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    QHeaderView::paintSection(painter, rect, logical_index);
    painter->restore();
    painter->save();
    painter->setPen(Qt::darkGray);
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->restore();
}

void values::mousePressEvent(QMouseEvent* event)
{
    Q_EMIT mouse_pressed(event->globalPosition().toPoint());
    QHeaderView::mousePressEvent(event);
}

void values::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        Q_EMIT mouse_moved(event->globalPosition().toPoint());
    QHeaderView::mouseMoveEvent(event);
}

} // namespace varn::gui::chart::marker::view::header
