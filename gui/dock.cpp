/*
 * Connects the title bar's close, pin and maximise buttons to the dock and keeps the allowed areas
 * and the pin button in step with the floating state.
 */
#include "gui/dock.h"

#include "gui/dock_title.h"

namespace varn::gui {

// QDockWidget reports a real change of the floating state synchronously, so
// inside `pin` and `maximize` `floating_changed` runs first and their own
// last settings win.

dock::dock(QWidget* parent)
    : QDockWidget(QString(), parent), _title_bar(new dock_title(this))
{
    setTitleBarWidget(_title_bar);
    connect(_title_bar, &dock_title::close, this, &QWidget::close);
    connect(_title_bar, &dock_title::pin, this, &dock::pin);
    connect(_title_bar, &dock_title::maximize, this, &dock::maximize);
    connect(this, &QDockWidget::topLevelChanged, this, &dock::floating_changed);
}

void dock::set_title(const QString& title)
{
    _title_bar->set_text(title);
}

void dock::pin(bool pinned)
{
    setFloating(!pinned);
    // A pinned dock may sit in the left area; an unpinned one floats and cannot be docked
    // anywhere.
    setAllowedAreas(pinned ? Qt::LeftDockWidgetArea : Qt::NoDockWidgetArea);
    _title_bar->set_pin_status(!pinned);
}

void dock::floating_changed(bool top_level)
{
    // When the dock floats by other means, such as dragging its title, it may still dock back on
    // the left, and the pin shows unpinned.
    setAllowedAreas(top_level ? Qt::LeftDockWidgetArea : Qt::NoDockWidgetArea);
    _title_bar->set_pin_status(top_level);
}

void dock::maximize(bool maximized)
{
    if (maximized) {
        // Geometry and floating state are saved before any change, so restoring returns the dock
        // to them.
        _saved_geometry = saveGeometry();
        _floating_before_maximizing = isFloating();
        setFloating(true);
        setAllowedAreas(Qt::NoDockWidgetArea);
        showMaximized();
        return;
    }
    // The geometry is restored first, then the floating state; a docked dock gets the left area
    // back.
    restoreGeometry(_saved_geometry);
    setFloating(_floating_before_maximizing);
    setAllowedAreas(_floating_before_maximizing ? Qt::NoDockWidgetArea : Qt::LeftDockWidgetArea);
}

} // namespace varn::gui
