/*
 * Builds the values table's vertical header, whose painting and drag signals all come from base.
 */
#include "gui/chart/marker/view/header/values.h"

namespace varn::gui::chart::marker::view::header {

values::values(QWidget* parent)
    : base(Qt::Vertical, parent)
{
}

values::~values() = default;

} // namespace varn::gui::chart::marker::view::header
