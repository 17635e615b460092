/*
 * Tab area whose close button tears a page off into a floating flow_dock, and which takes the page
 * back as a new tab when that dock emits closing. detach_tab builds the dock through the
 * overridable create_dock and listens for its closing signal. attach_tab then runs before_attach,
 * adds the page, makes it current and runs after_attach.
 */
#include "gui/view/tab/flow.h"

#include "gui/view/tab/flow_dock.h"

#include <QtWidgets/QTabBar>

namespace varn::gui::view::tab {

flow::flow(QWidget* parent)
    : QTabWidget(parent)
{
    setTabsClosable(true);
    setMovable(true);
    // The close button shows the detach icon; the current tab stands out.
    setStyleSheet(QStringLiteral("QTabBar::close-button {image : url(:/common/detach)} "
                                 "QTabBar::tab:selected {font-weight: bold; font-size : %1pt;}")
                      .arg(tabBar()->font().pointSize() + 1));
    connect(this, &QTabWidget::tabCloseRequested, this, &flow::detach_tab);
}

flow::~flow() = default;

flow_dock* flow::create_dock(QString title, QWidget* page)
{
    return new flow_dock(title, page, this);
}

void flow::before_attach(QWidget*)
{
}

void flow::after_attach(QWidget*)
{
}

void flow::detach_tab(int idx)
{
    QWidget* page = widget(idx);
    if (!page)
        return;
    const QString title = tabText(idx);
    // Moving the page into the dock takes its tab off the bar.
    flow_dock* dock = create_dock(title, page);
    dock->show();
    // Each dock gets its own connection, so several pages can float at once and each one returns
    // on its own.
    connect(dock, &flow_dock::closing, this, &flow::attach_tab);
}

void flow::attach_tab()
{
    auto* dock = qobject_cast<flow_dock*>(sender());
    if (!dock)
        return;
    QWidget* page = dock->page();
    if (!page)
        return;
    before_attach(page);
    // addTab appends, so a returning page becomes the last tab, not the tab at its old position.
    const int idx = addTab(page, dock->windowTitle());
    setCurrentIndex(idx);
    after_attach(widget(idx));
}

} // namespace varn::gui::view::tab
