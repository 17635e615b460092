/*
 * Records which way the wheel turned, then lets the scroll area scroll, for the viewer to read.
 */
#include "gui/MyTableVeiw.h"

#include <QtGui/QWheelEvent>

namespace varn::gui {

MyTableVeiw::MyTableVeiw(QWidget* parent)
    : QTableView(parent)
{
}

void MyTableVeiw::wheelEvent(QWheelEvent* event)
{
    wheel_direction = event->angleDelta().y() < 0 ? 1 : 2;
    QAbstractScrollArea::wheelEvent(event);
}

} // namespace varn::gui
