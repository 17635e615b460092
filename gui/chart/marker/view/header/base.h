#pragma once

#include "gui/gui_export.h"

#include <QtWidgets/QHeaderView>

namespace varn::gui::chart::marker::view::header {

// What both headers of the marker values table do: a dark-grey line under
// every section, and presses and left-button moves reported in global
// coordinates, so a floating table is dragged by its headers too.
class VARN_GUI_EXPORT base : public QHeaderView
{
    Q_OBJECT

public:
    ~base() override;

Q_SIGNALS:
    void mouse_pressed(QPoint global);
    void mouse_moved(QPoint global);

protected:
    base(Qt::Orientation orientation, QWidget* parent);

    void paintSection(QPainter* painter, const QRect& rect, int logical_index) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

} // namespace varn::gui::chart::marker::view::header
