/*
 * Gives every page an empty save and restore to override.
 */
#include "gui/options/group.h"

namespace varn::gui::options {

group::group(QWidget* parent)
    : QWidget(parent)
{
}

void group::save(QSettings*) {}

void group::restore(QSettings*) {}

} // namespace varn::gui::options
