#pragma once

#include <QtCore/QString>

// The program's version, as the window title, the about box and the
// workspace file show it.
namespace varn::app {

inline constexpr int version_major = 2;
inline constexpr int version_minor = 32;
inline constexpr int version_patch = 1;
inline constexpr int version_build = 198;

// "2.32.1 build 198"
inline QString version_text()
{
    return QString::asprintf("%d.%d.%d build %d", version_major, version_minor, version_patch, version_build);
}

// "2.32.1"
inline QString version_number()
{
    return QString::asprintf("%d.%d.%d", version_major, version_minor, version_patch);
}

// "VARN v2.32.1 build 198"
inline QString program_title()
{
    return QStringLiteral("VARN") +
           QString::asprintf(" v%d.%d.%d build %d", version_major, version_minor, version_patch, version_build);
}

} // namespace varn::app
