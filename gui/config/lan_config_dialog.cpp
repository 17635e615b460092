/*
 * Builds a three-row form of network name, password and address, each with a clear button, and
 * checks the entries twice. Validators restrict typing in the name and address fields, and accept
 * matches all three against whole-string patterns before closing. A failed check shows a warning
 * and returns without closing, so exec returns Accepted only with matching entries. The getters
 * return the field texts as typed.
 */
#include "gui/config/lan_config_dialog.h"

#include "gui/modal.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QRegularExpression>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace varn::gui::config {

namespace {

// The sensor takes neither spaces nor Cyrillic letters in a network name,
// nor Cyrillic letters in a password.
const QString name_pattern = QStringLiteral("[^а-яА-Я ]{1,}$");
// At least eight characters, any except the excluded letters; spaces are allowed here.
const QString password_pattern = QStringLiteral("[^а-яА-Я]{8,}$");
const QString address_pattern =
    QStringLiteral("^(((?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?))$");

// Texts use the translation context of widget_device, so this dialog shares that class's
// translations.
QString translated(const char* text)
{
    return QCoreApplication::translate("varn::gui::config::widget_device", text);
}

// anchoredPattern wraps the pattern so it must match the whole text, not just a part of it.
bool whole_match(const QString& pattern, const QString& text)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

// The label, edit and clear button are parented to the grid's widget, so the grid must already be
// installed on a widget when this is called.
QLineEdit* add_row(QGridLayout* grid, int row, const QString& label, const char* name)
{
    auto* parent = grid->parentWidget();
    grid->addWidget(new QLabel(label, parent), row, 0);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    grid->addWidget(edit, row, 1);
    auto* clear = new QPushButton(QStringLiteral("X"), parent);
    clear->setObjectName(QStringLiteral("%1_clear").arg(QLatin1String(name)));
    clear->setFixedSize(22, 22);
    // Focus goes back to the field so the user can type again at once.
    QObject::connect(clear, &QPushButton::clicked, edit, [edit] {
        edit->clear();
        edit->setFocus();
    });
    grid->addWidget(clear, row, 2);
    return edit;
}

} // namespace

const QString lan_config_dialog::example_address = QStringLiteral("192.168.1.100");

lan_config_dialog::lan_config_dialog(QWidget* parent)
    : QDialog(parent)
{
    setModal(true);
    setWindowTitle(translated("Lan config K7K302"));
    auto* layout = new QVBoxLayout(this);
    auto* grid_widget = new QWidget(this);
    auto* grid = new QGridLayout(grid_widget);
    grid->setContentsMargins(0, 0, 0, 0);
    _name = add_row(grid, 0, translated("Wi-Fi Name:"), "wifi_name");
    _password = add_row(grid, 1, translated("Wi-Fi Pass:"), "wifi_pass");
    _address = add_row(grid, 2, translated("IP address:"), "ip_address");
    // A password is never shown on screen.
    _password->setEchoMode(QLineEdit::Password);
    // The password field gets no validator; its rule is checked only in accept.
    _name->setValidator(new QRegularExpressionValidator(QRegularExpression(name_pattern), _name));
    _address->setValidator(new QRegularExpressionValidator(QRegularExpression(address_pattern), _address));
    layout->addWidget(grid_widget);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &lan_config_dialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &lan_config_dialog::reject);
    layout->addWidget(buttons);
}

lan_config_dialog::~lan_config_dialog() = default;

QString lan_config_dialog::name() const
{
    return _name->text();
}

QString lan_config_dialog::password() const
{
    return _password->text();
}

QString lan_config_dialog::address() const
{
    return _address->text();
}

void lan_config_dialog::accept()
{
    QString problem;
    // Checks run in order and only the first failure is reported; an empty name fails because its
    // pattern needs at least one character.
    if (!whole_match(name_pattern, name()))
        problem = QStringLiteral("Not correct WiFi name. Don't use Cyrillic!");
    else if (!whole_match(password_pattern, password()))
        problem = QStringLiteral("Not correct WiFi pass.\nMinimum 8 characters!\nDon't use Cyrillic!");
    else if (!whole_match(address_pattern, address()))
        problem = QStringLiteral("Not correct IP address!\nExample: ") + example_address;
    if (!problem.isEmpty()) {
        // The message box is given no parent widget.
        modal::message(QMessageBox::Warning, nullptr, QStringLiteral("test_varn"), problem, QMessageBox::Ok);
        return;
    }
    // Reached only when all three entries match their patterns.
    QDialog::accept();
}

} // namespace varn::gui::config
