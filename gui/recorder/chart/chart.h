#pragma once

#include "gui/chart/chart.h"

#include <QtCore/QString>

namespace varn::gui::recorder::chart {

// The long-recording chart: draws recordings of any length from min/max
// levels that its cache threads keep in files, one file per level.
class VARN_GUI_EXPORT chart : public gui::chart::chart
{
public:
    using gui::chart::chart::chart;

    // The folder of the cache files; empty means the platform's cache
    // folder. Set by the player options.
    static QString cache_path;
    // How many of the finest levels get no cache file.
    static int caching_depth;

    // `cache_path`, or the first of the platform's cache locations when it
    // is empty.
    static QString get_cache_path();
    // Deletes the cache files of the cache folder: only files named as this
    // chart names them (the SHA-1 of a recording's name in 40 lower-case hex
    // digits, "_", the level, ".cache"), never other files or subfolders.
    static void clear_cache();
};

} // namespace varn::gui::recorder::chart
