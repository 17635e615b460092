/*
 * Ties the settings action to the splitter's side pane: show sets the pane sizes, and follow
 * copies the watched widget's width onto the action.
 */
#include "gui/osc/side_toggle.h"

#include <QtCore/QEvent>
#include <QtGui/QAction>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QSplitter>

namespace varn::gui::osc {

side_toggle::side_toggle(QAction* action, QSplitter* panel, QWidget* watched)
    : _action(action)
    , _panel(panel)
    , _watched(watched)
{
}

void side_toggle::show(bool show)
{
    if (_following)
        return;
    _panel->setSizes({4000, show ? 1000 : 0});
}

void side_toggle::follow(QObject* object, QEvent* event)
{
    if (object != _watched || event->type() != QEvent::Resize)
        return;
    // While this flag is set, a show reached through the action's toggle returns without resizing,
    // so the user's drag is kept.
    _following = true;
    _action->setChecked(static_cast<QResizeEvent*>(event)->size().width() != 0);
    _following = false;
}

} // namespace varn::gui::osc
