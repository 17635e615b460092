/*
 * The generator page makes a generator object and passes its channel count through config rather
 * than through the constructor.
 */
#include "gui/config/hw_widget_generator.h"

#include "gui/config/hw_widget_form.h"

#include "hw/generator.h"

#include <QtCore/QJsonObject>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLineEdit>

namespace varn::gui::config {

hw_widget_generator::hw_widget_generator(QWidget* parent)
    : hw_widget(parent), _form(std::make_unique<hw_widget_form>())
{
    _form->setup_generator(this);
}

hw_widget_generator::~hw_widget_generator() = default;

hw::adc* hw_widget_generator::create_device()
{
    // The page's values are not used here; rate, id and config carry them.
    return new hw::generator(nullptr);
}

QString hw_widget_generator::id()
{
    return _form->id->text();
}

double hw_widget_generator::rate()
{
    return _form->rate->value();
}

QJsonValue hw_widget_generator::config()
{
    // The spin box holds whole numbers, so the int cast loses nothing.
    return QJsonObject{{QStringLiteral("channels"), int(_form->channel_count->value())}};
}

} // namespace varn::gui::config
