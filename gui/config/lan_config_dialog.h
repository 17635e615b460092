#pragma once

#include <QtWidgets/QDialog>

class QLineEdit;

namespace varn::gui::config {

// The first LAN and Wi-Fi configuration of a Wi-Fi sensor: the network name
// and password the sensor joins and the address it is given. OK keeps the
// dialog open, with a warning, until all three are valid.
class lan_config_dialog : public QDialog
{
    Q_OBJECT

public:
    explicit lan_config_dialog(QWidget* parent);
    ~lan_config_dialog() override;

    QString name() const;
    QString password() const;
    QString address() const;

    // The address the warning gives as an example.
    static const QString example_address;

public Q_SLOTS:
    void accept() override;

private:
    QLineEdit* _name;
    QLineEdit* _password;
    QLineEdit* _address;
};

} // namespace varn::gui::config
