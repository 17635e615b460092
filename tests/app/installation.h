#pragma once

#include "app_fixtures.h"

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <memory>

namespace varn::test {

// The built program copied into a folder of its own, with its own "tools"
// (copies of the named test tool plug-ins) and "hw" folders, and a private
// HOME, XDG folders and runtime folder for its runs.
class installation
{
public:
    explicit installation(const QStringList& tools = {});

    QString program() const { return _dir.path() + QStringLiteral("/bin/varn"); }
    QString home() const { return _dir.path() + QStringLiteral("/home"); }
    QString config() const { return home() + QStringLiteral("/.config"); }
    QString data_directory() const { return home() + QStringLiteral("/.local/share/Zandrel/varn"); }
    QString workspace() const { return data_directory() + QStringLiteral("/workspace.varn"); }
    QStringList log() const { return log_lines(data_directory() + QStringLiteral("/logs")); }

    // The program started offscreen (or with `environment` added).
    std::unique_ptr<QProcess> start(const QProcessEnvironment& environment = {}) const;
    // Waits until the log holds `count` lines containing `text`.
    bool wait_for_log(const QString& text, int count = 1, int ms = 60000) const;

private:
    QTemporaryDir _dir;
};

// Sends the signal and waits for the program to end; true when it did.
bool stop(QProcess& process, int signal_number, int ms = 60000);

} // namespace varn::test
