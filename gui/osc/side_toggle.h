#pragma once

#include "gui/gui_export.h"

class QAction;
class QEvent;
class QObject;
class QSplitter;
class QWidget;

namespace varn::gui::osc {

// The "Settings" action of an oscilloscope panel and the panel's side: the
// action shows or folds away the side, and follows the side when the user
// drags the splitter, without moving the splitter back to where the action
// would put it.
class VARN_GUI_EXPORT side_toggle
{
public:
    // `panel`'s second pane is the side; `watched` is the widget whose width
    // tells whether the side is shown.
    side_toggle(QAction* action, QSplitter* panel, QWidget* watched);

    // Sizes 4000 and 1000 when `show`, 4000 and 0 otherwise; nothing while
    // the action follows a drag.
    void show(bool show);
    // For the panel's event filter: a resize of the watched widget checks the
    // action exactly when its new width is not 0.
    void follow(QObject* object, QEvent* event);

private:
    QAction* _action;
    QSplitter* _panel;
    QWidget* _watched;
    bool _following = false;
};

} // namespace varn::gui::osc
