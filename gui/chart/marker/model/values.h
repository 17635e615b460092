#pragma once

#include "gui/gui_export.h"

#include <QtCore/QAbstractTableModel>
#include <QtGui/QColor>
#include <QtGui/QPixmap>

#include <vector>

namespace varn::gui::chart {
class axis_y;
class series;
}

namespace varn::gui::chart::marker {
class single;
}

namespace varn::gui::chart::marker::model {

// The values of every marker on every visible curve of a chart: one row per
// visible curve, then two columns per marker (its number and its value) after
// the first. It follows the chart's curve list and markers, and numbers the
// markers 0, 1, 2, ... from left to right after every change.
class VARN_GUI_EXPORT values : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit values(QObject* parent);
    ~values() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // "-" for NaN; else fixed point with fewer decimals the larger |x| is:
    // six below 1 down to none from 100000 on.
    static QString get_double_text(double x);

    void add_series(gui::chart::series* s);
    // i: the place s takes in the chart's curve list.
    void insert_series(gui::chart::series* s, int i);
    void remove_series(gui::chart::series* s);

    void add_marker(gui::chart::marker::single* m);
    void remove_marker(gui::chart::marker::single* m);
    int count_markers() const { return int(_markers.size()); }
    // In position order.
    gui::chart::marker::single* marker(int i) const;
    gui::chart::marker::single* marker_at(const QPointF& p) const;
    void replace_axis(gui::chart::axis_y* from, gui::chart::axis_y* to);

    QColor color() const { return _color; }
    QColor bgnd_color() const { return _bgnd_color; }
    void set_color(QColor color);
    void set_bgnd_color(QColor color);
    void set_theme(bool dark);

Q_SIGNALS:
    void color_changed();
    void switch_view_pos_changed();

public Q_SLOTS:
    void series_data_changed();
    void series_visibility_changed();
    // Markers below min go to min, those above max to max.
    void set_boundaries(double min, double max);

private Q_SLOTS:
    void marker_position_changed();
    void series_attr_changed();

private:
    void sort_markers();
    // A visible curve gets its row; a curve no longer shown loses it.
    void show_row(gui::chart::series* s);
    void hide_row(gui::chart::series* s);
    void rebuild_visible();
    int visible_row(gui::chart::series* s) const;

    std::vector<gui::chart::marker::single*> _markers;
    std::vector<gui::chart::series*> _visible;
    std::vector<gui::chart::series*> _series;
    QColor _color = Qt::black;
    QColor _bgnd_color = Qt::white;
    // The close icon of the number columns' headers, made at first use.
    mutable QPixmap _close_icon;
};

} // namespace varn::gui::chart::marker::model
