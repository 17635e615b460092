#pragma once

#include <QtCore/QString>

namespace varn::hw {

// A plain file name: nothing that names another folder, and nothing a file
// system reads as a path (separators, "..", a drive, control characters).
// Names that come from files or scripts and become paths are checked with
// it, so that they never leave their folder.
inline bool is_plain_name(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20)
            return false;
    return true;
}

} // namespace varn::hw
