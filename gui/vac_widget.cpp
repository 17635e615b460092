/*
 * Puts a vac_indicator with no channel into the indicator panel. Fills the form's unit box with V
 * and dB, whose indices are the indicator's unit codes, and connects the box to set_unit.
 */
#include "gui/vac_widget.h"

#include "gui/indicator_panel_form.h"
#include "gui/vac_indicator.h"

#include <QtWidgets/QComboBox>

namespace varn::gui {

vac_widget::vac_widget(QWidget* parent, varn::data_model* model)
    : indicator_panel(parent, model, "vac_widget", true), _indicator(new vac_indicator(this, nullptr))
{
    set_indicator(_indicator);
    auto* unit = form()->unit;
    unit->clear();
    unit->addItem(QStringLiteral("V"));
    unit->addItem(QStringLiteral("dB"));
    unit->setCurrentIndex(_indicator->unit());
    connect(unit, &QComboBox::currentIndexChanged, _indicator, &vac_indicator::set_unit);
}

vac_widget::~vac_widget() = default;

void vac_widget::options_loaded()
{
    // Loading may change the indicator's unit, so the box follows it; the set_unit call this
    // triggers finds the same unit and returns.
    form()->unit->setCurrentIndex(_indicator->unit());
}

} // namespace varn::gui
