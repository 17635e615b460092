#pragma once

#include "gui/gui_export.h"

#include <QtWidgets/QHeaderView>

namespace varn::gui::chart::marker::view::header {

// The column header of the marker values table: dark-grey lines that group
// each marker's number and value columns, the section under a press
// reported (section_clicked, before mouse_pressed), and presses and
// left-button moves in global coordinates.
class VARN_GUI_EXPORT values_horz : public QHeaderView
{
    Q_OBJECT

public:
    explicit values_horz(QWidget* parent = nullptr);
    ~values_horz() override;

Q_SIGNALS:
    void mouse_pressed(QPoint global);
    void mouse_moved(QPoint global);
    void section_clicked(int section);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical_index) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

} // namespace varn::gui::chart::marker::view::header
