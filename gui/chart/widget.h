#pragma once

#include "gui/gui_export.h"
#include "gui/chart/model/series_filter.h"

#include <QtCore/QByteArray>
#include <QtCore/QModelIndex>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>
#include <QtXml/QDomElement>

class QVBoxLayout;

namespace varn::gui::chart {

class chart;

namespace view {
class series;
}
namespace marker {
class dialog;
namespace view {
class values;
}
}

// The chart panel the views put where a chart belongs: the chart, its
// series panel to the right (hidden until the chart asks for it) and the
// marker values table under both. The table can float in a frameless
// marker dialog; the panel keeps its state (minimised, detached, the
// dialog's geometry) in the chart's "markers_view" element, and answers
// the chart's questions about the expansion of axis rows in the series
// panel.
class VARN_GUI_EXPORT widget : public QWidget
{
    Q_OBJECT

public:
    widget(gui::chart::chart* chart, QWidget* parent = nullptr, bool series_closable = false,
           model::series_filter::types mode = model::series_filter::all);
    ~widget() override;

    gui::chart::chart* getChart() const { return _chart; }
    marker::view::values* marker_values_view() const { return _values; }
    // Null while the table is attached.
    marker::dialog* markers_dialog() const { return _dialog; }
    view::series* series_view() const { return _series_view; }
    bool series_closable() const { return _series_closable; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private Q_SLOTS:
    void set_series_bgnd_color();
    void switch_markers_view_pos(bool detached);
    void get_axis_expanded_state(bool& state, QModelIndex index);
    void set_axis_expanded_state(bool state, QModelIndex index);
    void save_markers_view(QDomElement& root);
    void restore_markers_view(QDomElement root);

private:
    // The series model's index as the series panel shows it.
    QModelIndex panel_index(const QModelIndex& index) const;

    view::series* _series_view;
    // The dialog's geometry for the next detaching; used once.
    QByteArray _saved_geometry;
    gui::chart::chart* _chart;
    marker::view::values* _values;
    QPointer<marker::dialog> _dialog;
    bool _series_closable;
    QVBoxLayout* _layout;
    model::series_filter* _filter;
};

} // namespace varn::gui::chart
