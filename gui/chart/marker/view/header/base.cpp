/*
 * Paints each header section in the default style and then draws a dark-grey line along its bottom
 * edge. It also emits press positions and left-button drag positions in global coordinates, before
 * the default header handling runs.
 */
#include "gui/chart/marker/view/header/base.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

namespace varn::gui::chart::marker::view::header {

base::base(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent)
{
}

base::~base() = default;

void base::paintSection(QPainter* painter, const QRect& rect, int logical_index) const
{
    // The painter is saved and restored around each step, so the composition mode does not reach
    // the grey line or the sections painted later.
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    QHeaderView::paintSection(painter, rect, logical_index);
    painter->restore();
    painter->save();
    painter->setPen(Qt::darkGray);
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->restore();
}

void base::mousePressEvent(QMouseEvent* event)
{
    Q_EMIT mouse_pressed(event->globalPosition().toPoint());
    QHeaderView::mousePressEvent(event);
}

void base::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        Q_EMIT mouse_moved(event->globalPosition().toPoint());
    QHeaderView::mouseMoveEvent(event);
}

} // namespace varn::gui::chart::marker::view::header
