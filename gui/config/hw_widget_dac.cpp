/*
 * The plug-in page. Its own registry, loaded from the hardware folder at construction, lists the
 * types and makes objects by the selected type name.
 */
#include "gui/config/hw_widget_dac.h"

#include "gui/config/hw_widget_form.h"

#include "hw/adc.h"
#include "hw/hw.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLineEdit>

namespace varn::gui::config {

hw_widget_dac::hw_widget_dac(QString hardware_directory, QWidget* parent)
    : hw_widget(parent), _form(std::make_unique<hw_widget_form>()),
      _registry(std::make_unique<hw::hw>(hardware_directory, nullptr))
{
    _form->setup_dac(this);
    // The list is filled once here; the combo is not refreshed afterwards.
    _form->type->addItems(_registry->adcs());
}

hw_widget_dac::~hw_widget_dac() = default;

hw::adc* hw_widget_dac::create_device()
{
    // An empty or unknown type is left to the registry; the page checks nothing itself.
    return _registry->create_adc(type(), nullptr);
}

QString hw_widget_dac::id()
{
    return _form->id->text();
}

double hw_widget_dac::rate()
{
    return _form->rate->value();
}

QString hw_widget_dac::type() const
{
    return _form->type->currentText();
}

bool hw_widget_dac::select_type(const QString& type)
{
    // Exact, case-sensitive match, so a name differing only in case counts as not listed.
    const int index = _form->type->findText(type, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return false;
    _form->type->setCurrentIndex(index);
    return true;
}

bool hw_widget_dac::has_type(const QString& type) const
{
    // Asks the registry anew rather than the combo.
    return _registry->adcs().contains(type);
}

} // namespace varn::gui::config
