/*
 * Lays out the dialog as a stack of three pages over OK and Cancel, and sends every query and
 * device request to the current page or to a page chosen by type. get_widget_idex maps a type
 * string to a page index. For any type other than the two fixed names it also selects that type on
 * the plug-in page, and both exec and create_device(type) rely on this before they read the page.
 * The other getters read whichever page is current.
 */
#include "gui/config/hardware_dialog.h"

#include "gui/config/hw_widget_audio.h"
#include "gui/config/hw_widget_dac.h"
#include "gui/config/hw_widget_generator.h"

#include "core/logger.h"
#include "hw/adc.h"

#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QStackedWidget>

namespace varn::gui::config {

namespace {

// Fixed type names of the two built-in pages; any other string is taken as a device plug-in type.
const QString generator_type = QStringLiteral("generator");
const QString audio_type = QStringLiteral("audio");

// Follows the order of the addWidget calls in the constructor, so the stack's indices match these
// values.
enum page_index
{
    hardware_page = 0,
    generator_page = 1,
    audio_page = 2,
};

} // namespace

hardware_dialog::hardware_dialog(QString hardware_directory, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("config_hardware_dialog"));
    setWindowTitle(tr("Add hardware"));
    auto* form = new QFormLayout(this);
    form->setObjectName(QStringLiteral("formLayout"));
    _stacked_widget = new QStackedWidget(this);
    _stacked_widget->setObjectName(QStringLiteral("stacked_widget"));
    form->addRow(_stacked_widget);
    form->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto* buttons = new QHBoxLayout();
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("ok_button"));
    buttons->addWidget(ok);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("pushButton_2"));
    buttons->addWidget(cancel);
    form->addRow(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Added first so it lands at hardware_page; _hardware keeps the typed pointer for select_type,
    // has_type and type.
    _hardware = new hw_widget_dac(hardware_directory, _stacked_widget);
    _stacked_widget->addWidget(_hardware);
    _stacked_widget->addWidget(new hw_widget_generator(_stacked_widget));
    _stacked_widget->addWidget(new hw_widget_audio(_stacked_widget));
    _stacked_widget->setCurrentIndex(hardware_page);
}

hardware_dialog::~hardware_dialog() = default;

int hardware_dialog::exec(QString type)
{
    _stacked_widget->setCurrentIndex(get_widget_idex(type));
    return QDialog::exec();
}

hw::adc* hardware_dialog::create_device(QString type)
{
    const int index = get_widget_idex(type);
    // Only the plug-in page can lack a type. get_widget_idex has already tried to select it, and
    // select_type keeps the old selection when that fails.
    if (index == hardware_page && !_hardware->has_type(type)) {
        // An object of another type would take this type's saved settings,
        // and the next save would write it back as that type.
        logger::warning(QStringLiteral("config"),
                        QStringLiteral("no device plug-in of the type \"%1\"; no device is made").arg(type));
        return nullptr;
    }
    // The stack's current page is left as it was; only the plug-in page's selected type may have
    // moved.
    return page(index)->create_device();
}

hw::adc* hardware_dialog::create_device()
{
    return page(_stacked_widget->currentIndex())->create_device();
}

QString hardware_dialog::id()
{
    return page(_stacked_widget->currentIndex())->id();
}

double hardware_dialog::rate()
{
    return page(_stacked_widget->currentIndex())->rate();
}

QJsonValue hardware_dialog::config()
{
    return page(_stacked_widget->currentIndex())->config();
}

QString hardware_dialog::type()
{
    // Maps the current page back to its type name, the reverse of get_widget_idex.
    switch (_stacked_widget->currentIndex()) {
    case generator_page:
        return generator_type;
    case audio_page:
        return audio_type;
    default:
        return _hardware->type();
    }
}

// Example: "audio" gives 2, while "xyz" tries to select xyz on the plug-in page and gives 0
// whether or not it is listed.
int hardware_dialog::get_widget_idex(QString type)
{
    if (type == generator_type)
        return generator_page;
    if (type == audio_type)
        return audio_page;
    _hardware->select_type(type);
    return hardware_page;
}

// Every page added in the constructor derives from hw_widget, so the cast holds for the three page
// indices.
hw_widget* hardware_dialog::page(int index) const
{
    return static_cast<hw_widget*>(_stacked_widget->widget(index));
}

} // namespace varn::gui::config
