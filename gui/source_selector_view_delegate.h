#pragma once

#include "gui/gui_export.h"

#include <QtWidgets/QStyledItemDelegate>

namespace varn::gui {

// Draws the channel column of the drop-down's tree as the standard delegate
// does; a seam for the look of the rows.
class VARN_GUI_EXPORT source_selector_view_delegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
};

} // namespace varn::gui
