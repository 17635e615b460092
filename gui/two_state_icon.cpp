/*
 * Both files are added in Normal mode with no size given: one for the Off state, one for On.
 */
#include "gui/two_state_icon.h"

namespace varn::gui {

QIcon two_state_icon(const QString& unchecked, const QString& checked)
{
    QIcon icon;
    icon.addFile(unchecked, QSize(), QIcon::Normal, QIcon::Off);
    icon.addFile(checked, QSize(), QIcon::Normal, QIcon::On);
    return icon;
}

} // namespace varn::gui
