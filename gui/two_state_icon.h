#pragma once

#include "gui/gui_export.h"

#include <QtGui/QIcon>

namespace varn::gui {

// The icon of a checkable action or button: one image while unchecked, the
// other while checked (resource paths).
VARN_GUI_EXPORT QIcon two_state_icon(const QString& unchecked, const QString& checked);

} // namespace varn::gui
