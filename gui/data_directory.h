#pragma once

#include "gui/gui_export.h"

#include <QtCore/QString>

namespace varn::gui {

// The program's data directory (the current unit list lives there), made
// with its parents when missing. On Windows the second configuration
// location; elsewhere that is a system folder ("/etc/xdg"), so the generic
// data location's "Zandrel/varn", which does not depend on the application
// name, since that changes during start-up.
VARN_GUI_EXPORT QString data_directory();

} // namespace varn::gui
