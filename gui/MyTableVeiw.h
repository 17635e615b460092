#pragma once

#include <QtWidgets/QTableView>

namespace varn::gui {

// The log table: remembers which way the wheel last turned, so the viewer can
// move its current row along with the scrolling.
class MyTableVeiw : public QTableView
{
public:
    // 1: the last turn scrolled down, 2: up, 0: the viewer has acted on it.
    int wheel_direction = 1;

    explicit MyTableVeiw(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

} // namespace varn::gui
