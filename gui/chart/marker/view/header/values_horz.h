#pragma once

#include "gui/chart/marker/view/header/base.h"

namespace varn::gui::chart::marker::view::header {

// The column header of the marker values table: lines that group each
// marker's number and value columns, and the section under a press
// reported (section_clicked, before mouse_pressed).
class VARN_GUI_EXPORT values_horz : public base
{
    Q_OBJECT

public:
    explicit values_horz(QWidget* parent = nullptr);
    ~values_horz() override;

Q_SIGNALS:
    void section_clicked(int section);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical_index) const override;
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace varn::gui::chart::marker::view::header
