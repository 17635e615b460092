/*
 * Wires an indicator panel together. The constructor builds the form and a selection model over
 * the data model and shows that model in the tree, fully expanded. A derived panel then calls
 * `set_indicator`, which places its indicator, connects the selection's selected and deselected
 * signals to add_ad and remove_ad, and connects the time box to set_time. `save` and `load` pass
 * the selection, the indicator's options and the splitter to the panel-state helpers.
 */
#include "gui/indicator_panel.h"

#include "core/analog_data.h"
#include "core/data_model.h"
#include "core/selection_data_model.h"
#include "gui/indicator_panel_form.h"
#include "gui/measuring_indicator.h"
#include "gui/panel_state.h"

#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTreeView>

namespace varn::gui {

indicator_panel::indicator_panel(QWidget* parent, varn::data_model* model, const char* name, bool with_unit)
    : QWidget(parent), _form(new indicator_panel_form), _selection(new varn::selection_data_model(this, 0))
{
    _form->setup(this, name, with_unit);
    _selection->setSourceModel(model);
    _form->signals_->setModel(_selection);
    _form->signals_->expandAll();
}

indicator_panel::~indicator_panel()
{
    delete _form;
}

void indicator_panel::set_indicator(measuring_indicator* shown)
{
    _indicator = shown;
    // Index 0 is the splitter's first pane, so the indicator sits ahead of the channel tree.
    _form->splitter->insertWidget(0, shown);
    connect(_selection, &varn::selection_data_model::selected, shown, &indicator::add_ad);
    connect(_selection, &varn::selection_data_model::deselected, shown, &indicator::remove_ad);
    // setValue clamps to the box's range, which is 0 to 99 here. The connection is made only after
    // this, so this first setValue does not call set_time.
    _form->time->setMaximum(99);
    _form->time->setValue(shown->time());
    // From now on, every change in the box calls set_time on the indicator.
    connect(_form->time, &QDoubleSpinBox::valueChanged, shown, &measuring_indicator::set_time);
}

void indicator_panel::save(QDomElement& element)
{
    save_panel_state(
        element, *_selection, [this](QDomElement& options) { _indicator->save(options); }, *_form->splitter);
}

void indicator_panel::load(const QDomElement& element)
{
    load_panel_state(
        element, *_selection,
        [this](const QDomElement& options) {
            _indicator->load(options);
            // A time the box cannot hold (above 99, more decimals) comes
            // back from the box as its own value and reaches the indicator
            // that way.
            _form->time->setValue(_indicator->time());
            // This runs last, so a derived panel's boxes read the indicator only after its options
            // and time have settled.
            options_loaded();
        },
        *_form->splitter);
}

} // namespace varn::gui
