#pragma once

#include "gui/gui_export.h"

#include <QtWidgets/QWidget>

class QDomElement;

namespace varn {
class data_model;
class selection_data_model;
}

namespace varn::gui::orbit {

class chart;
class series;
struct form;

// The orbit panel: the orbit chart with its one curve, beside a frame where
// channels are checked in the measurement tree, the checked ones chosen as X
// and Y, and the window set in seconds (time, start, stop) or in turns; the
// measured frequency of X is shown read-only. Saves and restores the
// selection, the window and the splitter in the workspace.
class VARN_GUI_EXPORT widget : public QWidget
{
    Q_OBJECT

public:
    widget(QWidget* parent, varn::data_model* model);
    // Deletes the chart, then its curve (which outlives the axes it drew on
    // without touching them), then the form.
    ~widget() override;

    // Children "selection", "options" (the curve's window) and "splitter".
    virtual void save(QDomElement& root);
    // A missing element reads as an empty one; a missing "splitter" leaves
    // the splitter as it is.
    virtual void load(const QDomElement& root);

    orbit::series* curve() const { return _curve; }
    orbit::chart* orbit_chart() const { return _chart; }

public Q_SLOTS:
    // The curve's window into the four spin boxes, without echo.
    void update_parameters();

private:
    void choose(bool is_x, int index);

    form* _form;
    varn::selection_data_model* _selection;
    orbit::series* _curve;
    orbit::chart* _chart;
};

} // namespace varn::gui::orbit
