#pragma once

#include "gui/gui_export.h"

#include <QtWidgets/QSplitter>

#include <memory>

class QAction;
class QDomElement;
class QTabWidget;

namespace varn {
class data_model;
class selection_data_model;
}

namespace varn::gui {
class expanding_frame;
}

namespace varn::gui::view {
class series_attrs;
}

namespace varn::gui::osc {

class chart;
class settings;
class side_toggle;

// The oscilloscope panel: the chart (with its series panel and marker
// values) on the left; on the right, one above the other, the channel
// tree (a ticked channel gets a curve, in the order of ticking), the sweep
// and triggering table, the "Markers" frame (single, range and periodic
// marker tables) and the "Parameters" frame (per-curve statistics).
// "Cycling" and "Updating" follow and drive the chart's switches;
// "Settings" shows or folds away the right-hand side, and follows it when
// the splitter is dragged.
class VARN_GUI_EXPORT widget : public QSplitter
{
    Q_OBJECT

public:
    widget(varn::data_model* model, QWidget* parent = nullptr);
    ~widget() override;

    osc::chart* chart() const { return _chart; }
    QAction* cyclic_action() const { return _cycling; }
    QAction* updating_action() const { return _updating; }
    QAction* settings_action() const { return _settings_action; }

    bool eventFilter(QObject* watched, QEvent* event) override;
    // "selection", "options" and "attrs" elements, then the attributes
    // "state", "markers_tools" and "attrs_tools".
    virtual void save(QDomElement& element);
    virtual void load(const QDomElement& element);

public Q_SLOTS:
    void fit_all();
    void show_settings(bool show);

private:
    osc::chart* _chart;
    varn::selection_data_model* _selection;
    QSplitter* _side;
    osc::settings* _settings;
    QTabWidget* _marker_tabs;
    gui::expanding_frame* _markers_frame;
    gui::expanding_frame* _attrs_frame;
    QAction* _cycling;
    QAction* _updating;
    QAction* _settings_action;
    gui::view::series_attrs* _attrs;
    std::unique_ptr<osc::side_toggle> _side_toggle;
};

} // namespace varn::gui::osc
