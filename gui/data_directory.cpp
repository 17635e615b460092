#include "gui/data_directory.h"

#include "core/logger.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>

namespace varn::gui {

QString data_directory()
{
#ifdef Q_OS_WIN
    // There the second configuration location is the user's own and writable.
    const QStringList config = QStandardPaths::standardLocations(QStandardPaths::ConfigLocation);
    const QString dir = config.size() >= 2 ? config.at(1) : config.value(0);
#else
    // Here it is a system folder such as "/etc/xdg", writable for root only.
    const QString dir =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Zandrel/varn");
#endif
    if (!QDir().mkpath(dir))
        logger::warning(QStringLiteral("options"), QStringLiteral("Cannot create the data directory ") + dir);
    return dir;
}

} // namespace varn::gui
