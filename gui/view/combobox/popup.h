#pragma once

#include "gui/gui_export.h"

#include <QtCore/QPersistentModelIndex>

class QEvent;
class QObject;
class QTreeView;

namespace varn::gui::view::combobox {

// The state of a drop-down whose popup is a tree: which row was current at
// the opening, which row the mouse pressed, and whether the next request to
// close must be refused (an expand or collapse click). Shared by the channel
// drop-down and the generic tree drop-down, which differ only in what they
// announce.
class VARN_GUI_EXPORT popup
{
public:
    enum class hide_action
    {
        ignore,    // the popup was not open
        stay,      // keep the popup open
        chosen,    // close: the pressed row is the choice
        cancelled, // close: the current row went back to the one at the opening
    };

    enum class key_action
    {
        none,
        escape,
        accept,
    };

    // The settings every tree popup shares.
    static void configure(QTreeView* view);

    void opened(const QModelIndex& current);
    // What a press, double-click or key in the popup view means.
    key_action filter(QTreeView* view, QObject* watched, QEvent* event);
    hide_action hide(QTreeView* view);
    void selection_changed(const QModelIndex& first_selected);
    // The row chosen with the keyboard becomes the row of the opening, so
    // that the close which follows keeps it.
    void accepted(const QModelIndex& index);

    bool is_open() const { return _open; }
    void ignore_next_hide() { _ignore_next_hide = true; }
    QModelIndex pressed() const { return _pressed; }
    QModelIndex at_opening() const { return _at_opening; }
    QModelIndex last_selected() const { return _last_selected; }

private:
    bool _ignore_next_hide = false;
    bool _open = false;
    QPersistentModelIndex _pressed;
    QPersistentModelIndex _at_opening;
    QPersistentModelIndex _last_selected;
};

} // namespace varn::gui::view::combobox
