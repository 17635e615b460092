#pragma once

#include "gui/gui_export.h"

#include <QtCore/QPoint>
#include <QtWidgets/QWidget>

namespace varn::gui::view::tab {

// Title bar of a flow_dock: the caption, an attach button, and dragging with
// the left button moves the window by exactly the pointer's movement.
class VARN_GUI_EXPORT flow_dock_title : public QWidget
{
    Q_OBJECT

public:
    flow_dock_title(QString title, QWidget* parent);
    ~flow_dock_title() override;

Q_SIGNALS:
    void attach();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    bool _dragging = false;
    QPoint _press;
    QPoint _window_at_press;
};

} // namespace varn::gui::view::tab
