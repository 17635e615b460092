/*
 * The language page of the options dialog: a combo box whose items carry locale codes, read from
 * and written to a settings store under one key. `discard` sets the combo from the stored value.
 * `apply` writes the chosen code back and, only when it changed, tells the user that a restart is
 * needed.
 */
#include "app/lang_options.h"

#include "gui/modal.h"

#include <QtCore/QSettings>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>

namespace {
const QString language_key = QStringLiteral("options/common/language");

// The page keeps its own settings object, not the dialog's.
QSettings language_settings()
{
    return QSettings(QStringLiteral("Zandrel"), QStringLiteral("varn"));
}
} // namespace

lang_options::lang_options(QWidget* parent)
    : group(parent)
    , _ui(new form)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("lang_options"));
    resize(400, 300);
    setWindowTitle(tr("Form"));
    _ui->layout = new QFormLayout(this);
    _ui->layout->setObjectName(QStringLiteral("formLayout"));
    _ui->combo = new QComboBox(this);
    _ui->combo->setObjectName(QStringLiteral("comboBox"));
    _ui->layout->setWidget(0, QFormLayout::LabelRole, _ui->combo);
    // The item data, not the shown text, is what `apply` stores and compares.
    _ui->combo->addItem(tr("Russian"), QStringLiteral("ru_RU"));
    _ui->combo->addItem(tr("English"), QStringLiteral("en_US"));
    // Runs `discard` once so the combo starts on the stored language.
    discard();
}

lang_options::~lang_options()
{
    delete _ui;
}

void lang_options::apply()
{
    const QString chosen = _ui->combo->currentData().toString();
    auto settings = language_settings();
    if (chosen == settings.value(language_key, QString()).toString())
        return;
    settings.setValue(language_key, chosen);
    varn::gui::modal::message(QMessageBox::NoIcon, nullptr, QString(),
                              tr("To apply the interface language change, restart the application."));
}

void lang_options::discard()
{
    const QString stored = language_settings().value(language_key, QString()).toString();
    // Selection goes by translated text: any stored value other than "ru_RU", including nothing
    // stored, shows English.
    _ui->combo->setCurrentText(stored == QLatin1String("ru_RU") ? tr("Russian") : tr("English"));
}
