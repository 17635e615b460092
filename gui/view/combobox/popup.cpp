/*
 * Tracks one open session of a tree popup, so that a drop-down can tell a choice, a cancel and an
 * expand click apart. opened records the row that is current at the opening. filter is fed the
 * view's and the viewport's events: it remembers the row under each press and maps Escape and
 * Return/Enter to key actions. hide uses that press to decide whether a close request keeps the
 * popup, chooses the row, or restores the opening row. selection_changed follows the last row
 * selected while open, and accepted makes a keyboard choice the opening row, so the close that
 * follows keeps it.
 */
#include "gui/view/combobox/popup.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QTreeView>

namespace varn::gui::view::combobox {

void popup::configure(QTreeView* view)
{
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    view->setAllColumnsShowFocus(true);
    view->setFrameShape(QFrame::NoFrame);
    view->setHeaderHidden(true);
    // Clicks select nothing: the row a press hits is recorded by filter and judged later by hide.
    view->setSelectionMode(QAbstractItemView::NoSelection);
}

void popup::opened(const QModelIndex& current)
{
    // Each opening starts clean, so a keep-open or a press left over from an earlier session
    // cannot decide this session's first close.
    _ignore_next_hide = false;
    _at_opening = current;
    _last_selected = current;
    _pressed = QModelIndex();
    _open = true;
}

popup::key_action popup::filter(QTreeView* view, QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // Events reach the view itself and its viewport; rows are placed in
        // viewport coordinates.
        // Only an expand or collapse by this very press keeps the popup
        // open; one that no close request followed is forgotten here.
        _ignore_next_hide = false;
        auto* e = static_cast<QMouseEvent*>(event);
        QPoint pos = e->position().toPoint();
        if (watched == view)
            pos = view->viewport()->mapFrom(view, pos);
        // The index is invalid when the press misses every row; hide then treats the close as a
        // cancel.
        _pressed = view->indexAt(pos);
        return key_action::none;
    }
    case QEvent::MouseButtonDblClick:
        // A double-click forgets the press, so a close it triggers restores the opening row
        // instead of choosing one.
        _pressed = QModelIndex();
        return key_action::none;
    case QEvent::KeyPress: {
        // A key also drops a pending keep-open; an expand or collapse caused by the key arms it
        // again through the view's signals.
        _ignore_next_hide = false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape)
            return key_action::escape;
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return key_action::accept;
        return key_action::none;
    }
    default:
        return key_action::none;
    }
}

popup::hide_action popup::hide(QTreeView* view)
{
    // A close request while not open changes nothing and is left to the caller to ignore.
    if (!_open)
        return hide_action::ignore;
    hide_action result;
    // The order of the cases matters: a pending keep-open wins over any press, and a press on a
    // top-level row is checked before a press on a child row.
    if (_ignore_next_hide) {
        result = hide_action::stay;
    } else if (_pressed.isValid() && !_pressed.parent().isValid()) {
        // A top-level row (a device) is never a choice.
        _pressed = QModelIndex();
        // The press may have moved the current row onto the top-level row; putting back the
        // opening row keeps the display unchanged while the popup stays open.
        view->setCurrentIndex(_at_opening);
        result = hide_action::stay;
    } else if (_pressed.isValid()) {
        _open = false;
        result = hide_action::chosen;
    } else {
        _open = false;
        // On a cancel the current row goes back here, and tree::hidePopup reads it back from the
        // view.
        view->setCurrentIndex(_at_opening);
        result = hide_action::cancelled;
    }
    // Whatever the outcome, one close request uses up the keep-open.
    _ignore_next_hide = false;
    return result;
}

void popup::selection_changed(const QModelIndex& first_selected)
{
    // Selections outside an open session, or without a valid row, are ignored, so last_selected
    // stays the row that Return would accept.
    if (_open && first_selected.isValid())
        _last_selected = first_selected;
}

void popup::accepted(const QModelIndex& index)
{
    // With the press forgotten, the close that follows takes the cancel branch of hide, which
    // restores _at_opening, and that is now the accepted row.
    _at_opening = index;
    _pressed = QModelIndex();
}

} // namespace varn::gui::view::combobox
