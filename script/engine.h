#pragma once

#include "script/script_export.h"

#include <QtCore/QList>
#include <QtCore/QString>

namespace varn::scr {

// The scripting engine.
class VARN_SCRIPT_EXPORT engine
{
public:
    // Directories where module import looks after a script's own local
    // paths. The Scripts options page replaces the whole list on every apply;
    // GUI thread only.
    static QList<QString> import_paths;
};

} // namespace varn::scr
