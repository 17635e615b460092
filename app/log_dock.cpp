/*
 * Docks a log viewer under the layout name "log".
 */
#include "app/log_dock.h"

#include "gui/log_viewer.h"

log_dock::log_dock(QWidget* parent)
    : varn_dock(parent)
{
    setObjectName(QStringLiteral("log"));
    set_title(tr("Log view"));
    setWidget(new varn::gui::log_viewer(this));
}
