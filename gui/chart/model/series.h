#pragma once

#include "gui/gui_export.h"

#include <QtCore/QAbstractItemModel>
#include <QtGui/QColor>

class QMimeData;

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
// list, the curve's axis and the rows together, and axes are reordered
// through move_axis.
//
// Drags carry object addresses ("application/x-varnguichartseries" for
// curves, "application/x-varnguichartaxesy" for axes), meaningful only
// inside this process. A dropped address names an object only when it is one
// of this chart's own curves or axes; anything else is skipped unread.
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
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    gui::chart::chart* parent_chart() const { return _chart; }
    // The curve at place i of the chart's curve list; null out of range.
    gui::chart::series* at(int i) const;
    gui::chart::axis_y* axis_at(const QModelIndex& index) const;
    gui::chart::series* series_at(const QModelIndex& index) const;
    QModelIndex index_of(gui::chart::series* s, int column = 0) const;
    QModelIndex index_of(gui::chart::axis_y* a) const;
    // Place of s in the chart's curve list; the list's length when absent.
    int index_of_(gui::chart::series* s) const;

    QColor bgnd_color() const { return _bgnd_color; }
    // While the behaviour is on (the default) the colour is stored; off, the
    // model keeps its colour and only tells the rows to repaint.
    void set_bgnd_color(QColor color);
    void set_bgnd_behaviour(bool follow);
    void update_axes();
    // Moves axis a before the axis now at top-level row `row` (past the last
    // row, or negative: to the end).
    void move_axis(gui::chart::axis_y* a, int row);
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
    bool _bgnd_behaviour = true;
};

} // namespace varn::gui::chart::model
