#pragma once

#include "gui/gui_export.h"

#include <QtCore/QAbstractItemModel>
#include <QtGui/QColor>

namespace varn::gui::chart {
class axis_y;
class chart;
class series;
}

namespace varn::gui::chart::model {

// The tree of a chart's y axes (top-level rows, in the chart's order) and,
// under each, the curves drawn against it (in the axis' order). The chart
// announces every change of its lists itself (beginInsertRows and
// beginRemoveRows, then the endInsertRows and endRemoveRows below); curves
// move between axes through move_series, which changes the chart's curve
// list, the curve's axis and the rows together.
class VARN_GUI_EXPORT series : public QAbstractItemModel
{
    Q_OBJECT

    friend class gui::chart::chart;

public:
    explicit series(gui::chart::chart* chart);
    ~series() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    gui::chart::chart* parent_chart() const { return _chart; }
    gui::chart::axis_y* axis_at(const QModelIndex& index) const;
    gui::chart::series* series_at(const QModelIndex& index) const;
    QModelIndex index_of(gui::chart::series* s, int column = 0) const;
    QModelIndex index_of(gui::chart::axis_y* a) const;

    QColor bgnd_color() const { return _bgnd_color; }
    void set_bgnd_color(QColor color);
    void update_axes();
    // Moves s to place row of axis a (a negative row: its end).
    void move_series(gui::chart::series* s, gui::chart::axis_y* a, int row);

Q_SIGNALS:
    void content_changed();
    void bgnd_color_changed();

public Q_SLOTS:
    void update_series_name();
    void update_series_color();
    void update_series_visible();
    void update_axis_title();
    void update_axis_visible();

protected:
    void endInsertRows();
    void endRemoveRows();

private:
    gui::chart::chart* const _chart;
    QColor _bgnd_color = Qt::white;
};

} // namespace varn::gui::chart::model
