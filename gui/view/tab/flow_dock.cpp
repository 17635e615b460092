/*
 * Floating window that holds one detached page. Deleting the page deletes the window later, and
 * the title bar's attach button, like closing the window, emits closing and then schedules the
 * window's deletion.
 */
#include "gui/view/tab/flow_dock.h"

#include "gui/view/tab/flow_dock_title.h"

namespace varn::gui::view::tab {

flow_dock::flow_dock(QString title, QWidget* page, QWidget* parent)
    : QDockWidget(title, parent), _page(page)
{
    setWidget(page);
    setFloating(true);
    auto* bar = new flow_dock_title(title, this);
    setTitleBarWidget(bar);
    connect(page, &QObject::destroyed, this, &QObject::deleteLater);
    connect(bar, &flow_dock_title::attach, this, &flow_dock::closing);
    connect(bar, &flow_dock_title::attach, this, &QObject::deleteLater);
}

flow_dock::~flow_dock() = default;

QWidget* flow_dock::page() const
{
    // Once the tab area has taken the page, it is no longer this window's.
    return _page && _page->parentWidget() == this ? _page.data() : nullptr;
}

void flow_dock::closeEvent(QCloseEvent* event)
{
    // closing is emitted before the deferred delete, so attach_tab can still read page() from this
    // sender.
    Q_EMIT closing();
    deleteLater();
    QDockWidget::closeEvent(event);
}

} // namespace varn::gui::view::tab
