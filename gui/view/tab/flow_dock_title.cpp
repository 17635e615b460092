/*
 * Title bar for a floating dock: a caption, an attach button whose click is re-emitted as attach,
 * and left-button dragging that moves the top-level window. A press records the pointer's global
 * position and the window's top-left corner. Each move places the window at that corner plus the
 * pointer's offset since the press, instead of adding up per-event steps.
 */
#include "gui/view/tab/flow_dock_title.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

namespace varn::gui::view::tab {

flow_dock_title::flow_dock_title(QString title, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 2, 2);
    layout->setSpacing(4);
    layout->addWidget(new QLabel(title, this));
    auto* button = new QToolButton(this);
    button->setIcon(QIcon(QStringLiteral(":/common/attach")));
    button->setIconSize(QSize(16, 16));
    button->setMinimumSize(20, 20);
    button->setMaximumSize(20, 20);
    button->setAutoRaise(true);
    layout->addWidget(button);
    connect(button, &QToolButton::clicked, this, &flow_dock_title::attach);
}

flow_dock_title::~flow_dock_title() = default;

void flow_dock_title::mousePressEvent(QMouseEvent* event)
{
    // Only the left button starts a drag; other buttons are ignored and left unaccepted.
    if (event->button() != Qt::LeftButton)
        return;
    _dragging = true;
    _press = event->globalPosition().toPoint();
    // The geometry, not the frame position: the move sets the geometry.
    _window_at_press = window()->geometry().topLeft();
    event->accept();
}

void flow_dock_title::mouseMoveEvent(QMouseEvent* event)
{
    if (!_dragging)
        return;
    const QPoint moved = event->globalPosition().toPoint() - _press;
    QWidget* w = window();
    // Example: a press at (100,100) with the window at (50,40), then the pointer at (130,90),
    // gives moved = (30,-10) and puts the window at (80,30) with its size unchanged.
    w->setGeometry(QRect(_window_at_press + moved, w->size()));
    event->accept();
}

void flow_dock_title::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    _dragging = false;
    event->accept();
}

} // namespace varn::gui::view::tab
