/*
 * Holds the cache-folder settings of the long-recording chart and clears its cache files.
 * get_cache_path prefers the configured folder and falls back to the platform's first cache
 * location. clear_cache deletes only files whose names match the chart's naming pattern, logs a
 * warning for each file it cannot delete, and logs one total when it deletes any.
 */
#include "gui/recorder/chart/chart.h"

#include "core/logger.h"

#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>

namespace varn::gui::recorder::chart {

// Empty by default, so the platform's cache location is used until the player options set a
// folder.
QString chart::cache_path;
int chart::caching_depth = 10;

QString chart::get_cache_path()
{
    if (!cache_path.isEmpty())
        return cache_path;
    const auto locations = QStandardPaths::standardLocations(QStandardPaths::CacheLocation);
    // Empty when the platform reports no cache location; clear_cache then does nothing.
    return locations.isEmpty() ? QString() : locations.first();
}

void chart::clear_cache()
{
    const QString path = get_cache_path();
    if (path.isEmpty())
        return;
    QDir dir(path);
    if (!dir.exists())
        return;
    static const QRegularExpression cache_name(QStringLiteral("^[0-9a-f]{40}_[0-9]+\\.cache$"));
    int removed = 0;
    // The wildcard only preselects; the expression then requires the exact shape, so "notes.cache"
    // or an upper-case hash is left alone.
    for (const auto& name : dir.entryList({QStringLiteral("*.cache")}, QDir::Files | QDir::Hidden)) {
        if (!cache_name.match(name).hasMatch())
            continue;
        if (dir.remove(name))
            ++removed;
        else
            logger::warning(QStringLiteral("chart"), QStringLiteral("cannot delete the cache file %1").arg(dir.filePath(name)));
    }
    // Nothing is logged when no file was deleted.
    if (removed > 0)
        logger::info(QStringLiteral("chart"), QStringLiteral("%1 cache files deleted in %2").arg(removed).arg(path));
}

} // namespace varn::gui::recorder::chart
