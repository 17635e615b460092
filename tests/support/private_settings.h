#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>

namespace varn::test {

// Points the user's settings, configuration and data folders (HOME, the XDG
// folders and QSettings' user scope) at a temporary folder for the life of
// the object, so a test never reads or writes the user's own settings.
// Create it before the code under test makes its first QSettings.
class private_settings
{
public:
    private_settings()
    {
        qputenv("HOME", _dir.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", config().toUtf8());
        qputenv("XDG_DATA_HOME", data().toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config());
        QCoreApplication::setOrganizationName(QStringLiteral("Zandrel"));
        QCoreApplication::setApplicationName(QStringLiteral("varn"));
    }

    QString folder() const { return _dir.path(); }
    QString config() const { return _dir.path() + QStringLiteral("/config"); }
    QString data() const { return _dir.path() + QStringLiteral("/data"); }

private:
    QTemporaryDir _dir;
};

} // namespace varn::test
