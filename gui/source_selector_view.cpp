/*
 * A borderless, headerless tree popup with no selection and a delegate on column 0. Mouse moves
 * are passed on unhandled, so the tree's own hover and drag handling never runs.
 */
#include "gui/source_selector_view.h"

#include "gui/source_selector_view_delegate.h"

#include <QtGui/QMouseEvent>

namespace varn::gui {

source_selector_view::source_selector_view(QWidget* parent)
    : QTreeView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setAllColumnsShowFocus(true);
    setFrameShape(QFrame::NoFrame);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setItemDelegateForColumn(0, new source_selector_view_delegate(this));
}

void source_selector_view::mouseMoveEvent(QMouseEvent* event)
{
    event->ignore();
}

} // namespace varn::gui
