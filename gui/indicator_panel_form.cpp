/*
 * Builds the indicator panel's form on top of the channel frame form. After `setup_frame`, it adds
 * a time row and, when `with_unit` is set, a unit row. It keeps the panel's name as the
 * translation context and ends with `retranslate`, which skips the unit label when there is none.
 */
#include "gui/indicator_panel_form.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>

namespace varn::gui {

void indicator_panel_form::setup(QWidget* panel, const char* name, bool with_unit)
{
    if (panel->objectName().isEmpty())
        panel->setObjectName(name);
    panel->resize(388, 391);

    // This must come first: `frame` and `formLayout`, used below, come from `setup_frame`.
    setup_frame(panel);
    formLayout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    timeLabel = new QLabel(frame);
    time = new QDoubleSpinBox(frame);
    add_row(timeLabel, "timeLabel", time, "time");
    if (with_unit) {
        unitLabel = new QLabel(frame);
        unit = new QComboBox(frame);
        add_row(unitLabel, "unitLabel", unit, "unit");
    }

    // Only the pointer is stored, so `name` must outlive the form; freq_widget, for example,
    // passes a string literal.
    context = name;
    retranslate(panel);
}

void indicator_panel_form::retranslate(QWidget* panel)
{
    panel->setWindowTitle(QCoreApplication::translate(context, "Form"));
    timeLabel->setText(QCoreApplication::translate(context, "Time"));
    if (unitLabel)
        unitLabel->setText(QCoreApplication::translate(context, "Unit"));
}

} // namespace varn::gui
