#pragma once

#include "gui/gui_export.h"

#include <QtWidgets/QHeaderView>

namespace varn::gui::chart::marker::view::header {

// The row header of the marker values table (the curve names): a dark-grey
// line under every section, and the presses and left-button moves on it
// reported in global coordinates, so a floating table is dragged by it.
class VARN_GUI_EXPORT values : public QHeaderView
{
    Q_OBJECT

public:
    explicit values(QWidget* parent = nullptr);
    ~values() override;

Q_SIGNALS:
    void mouse_pressed(QPoint global);
    void mouse_moved(QPoint global);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical_index) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

} // namespace varn::gui::chart::marker::view::header
