#pragma once

#include "gui/gui_export.h"

#include <QtWidgets/QTableView>

class QAction;
class QTimer;

namespace varn::gui::chart::marker::view {

// The values of every visible curve at every marker of a chart, shown
// under the chart or floating in a marker dialog. Rows are the visible
// curves; each marker has a number column (one cell spanning every row)
// and a value column. The table sizes itself to its content: no height
// without a marker or a visible curve, only the column header while
// minimised, at most half of its parent while attached. A click on a
// marker's column header removes that marker.
//
// The Detach action checked means the table floats in a marker dialog;
// the chart panel answers switch_triggered by moving it there and back.
class VARN_GUI_EXPORT values : public QTableView
{
    Q_OBJECT

public:
    explicit values(QWidget* parent = nullptr);
    ~values() override;

    // The Detach action's check state: true while the table floats.
    bool is_attached() const;
    void set_attached(bool detached);
    bool is_minimized() const;
    void set_minimized(bool minimized);

    QAction* detach_action() const { return _detach; }
    QAction* minimize_action() const { return _minimize; }
    QWidget* corner_panel() const { return _corner; }

    void setModel(QAbstractItemModel* model) override;

Q_SIGNALS:
    void mouse_pressed(QPoint global);
    void mouse_moved(QPoint global);
    void switch_triggered(bool detached);
    void minimize_changing();
    void minimize_changed();
    void visible_changed(bool visible);

public Q_SLOTS:
    void set_height();
    virtual void rows_and_columns_count_changed(const QModelIndex& parent, int start, int end);
    void markers_color_changed();
    void attachement_changed(bool checked);
    void set_minimize_state(bool checked);
    void section_clicked(int idx);

protected Q_SLOTS:
    void dataChanged(const QModelIndex& top_left, const QModelIndex& bottom_right,
                     const QList<int>& roles = QList<int>()) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* _corner;
    QAction* _detach;
    QAction* _minimize;
    QTimer* _height_timer;
};

} // namespace varn::gui::chart::marker::view
