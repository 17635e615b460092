#pragma once

#include "gui/gui_export.h"

#include <QtWidgets/QTreeView>

namespace varn::gui {

// The tree popup of the channel drop-down: one current row, no selection,
// and no drag selection while the mouse moves over it.
class VARN_GUI_EXPORT source_selector_view : public QTreeView
{
    Q_OBJECT

public:
    explicit source_selector_view(QWidget* parent);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
};

} // namespace varn::gui
