/*
 * Loads every shared library in one folder as a Qt plug-in and keeps the root objects that carry
 * the device IID in their metadata and implement the device interface, keyed by the type code each
 * reports. Later calls only read that map: one lists the codes, the other asks the plug-in under a
 * code for a new acquisition object.
 */
#include "hw/hw.h"

#include "hw/hardware_interface.h"

#include "core/logger.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QJsonObject>
#include <QtCore/QPluginLoader>
#include <QtCore/QtDebug>

namespace varn::hw {

hw::hw(QString directory, QObject* parent)
    : QObject(parent)
{
    const QDir dir(directory);
    qDebug() << "loading hardware plugins. path:" << dir.absolutePath();
    const auto entries =
        dir.entryInfoList({QStringLiteral("*.dll"), QStringLiteral("*.so")}, QDir::Files, QDir::Unsorted);
    for (const auto& entry : entries) {
        QPluginLoader loader(entry.absoluteFilePath());
        // Null when the library cannot be loaded or is no Qt plug-in; such files are passed over
        // without a warning.
        QObject* root = loader.instance();
        if (!root)
            continue;
        const QJsonObject meta = loader.metaData();
        if (meta.value(QStringLiteral("IID")).toString() != QLatin1String(plugin_iid)) {
            loader.unload();
            continue;
        }
        auto plugin = qobject_cast<hardware_interface*>(root);
        if (!plugin) {
            logger::warning(QStringLiteral("adc"),
                            QStringLiteral("%1 is a device plug-in without the device interface; skipped")
                                .arg(entry.absoluteFilePath()));
            loader.unload();
            continue;
        }
        // The newest registration of a type code comes first among equals.
        _plugins.insert(plugin->type(), root);
    }
}

hw::~hw() = default;

QString hw::default_directory()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/hw");
}

QList<QString> hw::adcs() const
{
    return _plugins.keys();
}

adc* hw::create_adc(const QString& type, QObject* parent)
{
    const auto it = _plugins.constFind(type);
    if (it == _plugins.constEnd())
        return nullptr;
    // Stored as QObject, so cast back; a plug-in that keeps the interface's default factory yields
    // null here too.
    auto plugin = qobject_cast<hardware_interface*>(it.value());
    return plugin ? plugin->create_adc(parent) : nullptr;
}

} // namespace varn::hw
