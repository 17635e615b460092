#pragma once

#include "gui/gui_export.h"

#include <QtWidgets/QWidget>

class QDomElement;

namespace varn {
class data_model;
class selection_data_model;
}

namespace varn::gui {

class measuring_indicator;
struct indicator_panel_form;

// An indicator beside a check-box tree of the channels of a data model and a
// form with the measuring time. Any number of channels may be checked, but
// the indicator measures one: each newly checked channel replaces it, and
// unchecking the measured one leaves none. Saves and loads the checked
// channels, the indicator's options and the splitter as XML.
class VARN_GUI_EXPORT indicator_panel : public QWidget
{
    Q_OBJECT

public:
    ~indicator_panel() override;

    virtual void save(QDomElement& element);
    virtual void load(const QDomElement& element);

protected:
    // Builds the form (`name`: the panel's object name and class) and the
    // selection over `model`; `with_unit` adds the unit row.
    indicator_panel(QWidget* parent, varn::data_model* model, const char* name, bool with_unit);

    // Puts the panel's indicator (a new child of the panel, without a
    // channel) into the left pane and wires it to the tree and the time box.
    void set_indicator(measuring_indicator* shown);
    // After the indicator loaded its options and the time box took its
    // time: the panel's other boxes take theirs.
    virtual void options_loaded() {}

    indicator_panel_form* form() const { return _form; }

private:
    indicator_panel_form* _form;
    varn::selection_data_model* _selection;
    measuring_indicator* _indicator = nullptr;
};

} // namespace varn::gui
