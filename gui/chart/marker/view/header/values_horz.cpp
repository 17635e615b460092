/*
 * Adds lines that group the values table's columns, and reports which column section a press lands
 * on.
 */
#include "gui/chart/marker/view/header/values_horz.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

namespace varn::gui::chart::marker::view::header {

values_horz::values_horz(QWidget* parent)
    : base(Qt::Horizontal, parent)
{
}

values_horz::~values_horz() = default;

void values_horz::paintSection(QPainter* painter, const QRect& rect, int logical_index) const
{
    base::paintSection(painter, rect, logical_index);
    painter->save();
    painter->setPen(Qt::darkGray);
    // Column 0 gets a left edge, and columns 0, 2, 4 and so on get a right edge, which boxes
    // columns 1 and 2, then 3 and 4, as pairs.
    if (logical_index == 0)
        painter->drawLine(rect.topLeft(), rect.bottomLeft());
    // A marker's number and value columns read as one group.
    if (logical_index % 2 == 0)
        painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->restore();
}

void values_horz::mousePressEvent(QMouseEvent* event)
{
    // logicalIndexAt gives -1 when the press misses every section. section_clicked is emitted
    // before base emits mouse_pressed.
    Q_EMIT section_clicked(logicalIndexAt(event->position().toPoint()));
    base::mousePressEvent(event);
}

} // namespace varn::gui::chart::marker::view::header
