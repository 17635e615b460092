/*
 * Tests the detachable tab area. A tab's close button, restyled with a detach icon, moves its page
 * into a floating flow_dock that is titled by the tab text and has a custom title bar. Attaching
 * again, by the title bar's button or by closing the window, appends the page as the current tab,
 * calls before_attach and after_attach once each, and leaves the window to be deleted. A page
 * deleted while floating takes its window with it, and only the left button drags the window by
 * its title bar.
 */
#include "gui/view/tab/flow.h"
#include "gui/view/tab/flow_dock.h"
#include "gui/view/tab/flow_dock_title.h"

#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

using varn::gui::view::tab::flow;
using varn::gui::view::tab::flow_dock;
using varn::gui::view::tab::flow_dock_title;

// A tab area that counts the pages coming back.
struct counting_flow : flow
{
    int before = 0;
    int after = 0;
    QWidget* before_page = nullptr;
    QWidget* after_page = nullptr;

    // These hook overrides run around reattaching and record how often each fired and with which
    // page.
    void before_attach(QWidget* page) override
    {
        ++before;
        before_page = page;
    }
    void after_attach(QWidget* page) override
    {
        ++after;
        after_page = page;
    }
};

// Three tabs "one", "two", "three" in a shown tab area.
struct tabs
{
    tabs()
    {
        for (const char* title : {"one", "two", "three"}) {
            pages.push_back(new QLabel(QString::fromLatin1(title)));
            area.addTab(pages.back(), QString::fromLatin1(title));
        }
        area.resize(400, 300);
        area.show();
        // Waits until the window is really exposed, so the visibility and geometry checks below
        // see real values.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&area));
    }

    flow_dock* floating() const
    {
        const auto docks = area.findChildren<flow_dock*>();
        // Any count other than one gives nullptr, so ASSERT_NE also fails when a stale second
        // window is left over.
        return docks.size() == 1 ? docks.front() : nullptr;
    }

    // Runs pending deleteLater calls at once, so windows removed that way are gone before the
    // QPointer checks.
    static void deferred_deletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    counting_flow area;
    std::vector<QWidget*> pages;
};

TEST(flow, close_button_detaches_and_shows_the_detach_icon)
{
    tabs t;
    EXPECT_TRUE(t.area.tabsClosable());
    EXPECT_TRUE(t.area.isMovable());
    EXPECT_TRUE(t.area.styleSheet().contains("QTabBar::close-button {image : url(:/common/detach)}"));
    EXPECT_TRUE(t.area.styleSheet().contains(
        QStringLiteral("font-size : %1pt;").arg(t.area.tabBar()->font().pointSize() + 1)));

    // Emitting the signal directly stands for a click on tab 1's close button without locating it
    // on screen.
    Q_EMIT t.area.tabBar()->tabCloseRequested(1);
    EXPECT_EQ(t.area.count(), 2);
    EXPECT_EQ(t.area.tabText(0), "one");
    EXPECT_EQ(t.area.tabText(1), "three");
    flow_dock* dock = t.floating();
    ASSERT_NE(dock, nullptr);
    EXPECT_TRUE(dock->isFloating());
    EXPECT_TRUE(dock->isVisible());
    EXPECT_EQ(dock->windowTitle(), "two");
    EXPECT_EQ(dock->widget(), t.pages[1]);
    EXPECT_NE(qobject_cast<flow_dock_title*>(dock->titleBarWidget()), nullptr);
}

// The attach button and the window's own close both put the page back as
// the current last tab, with each hook called once; the window goes.
TEST(flow, attaching_returns_the_page_as_the_current_last_tab)
{
    // The two ways back: clicking the tool button in the custom title bar, and closing the
    // floating window.
    const std::function<void(flow_dock*)> roads[] = {
        [](flow_dock* d) { d->titleBarWidget()->findChild<QToolButton*>()->click(); },
        [](flow_dock* d) { d->close(); },
    };
    for (const auto& attach : roads) {
        tabs t;
        Q_EMIT t.area.tabBar()->tabCloseRequested(1);
        // QPointer turns null when the dock is deleted, which the check after deferred_deletes
        // relies on.
        QPointer<flow_dock> dock = t.floating();
        ASSERT_TRUE(dock);
        attach(dock);
        EXPECT_EQ(t.area.count(), 3);
        EXPECT_EQ(t.area.widget(2), t.pages[1]);
        EXPECT_EQ(t.area.tabText(2), "two");
        EXPECT_EQ(t.area.currentIndex(), 2);
        EXPECT_EQ(t.area.before, 1);
        EXPECT_EQ(t.area.after, 1);
        EXPECT_EQ(t.area.before_page, t.pages[1]);
        EXPECT_EQ(t.area.after_page, t.pages[1]);
        t.deferred_deletes();
        EXPECT_FALSE(dock);
        // Deleting the window must not take the reattached page with it.
        EXPECT_EQ(t.area.count(), 3);
    }
}

// A page deleted while it floats takes its window along; the tab area is not
// told.
TEST(flow, a_page_deleted_while_floating_closes_its_window)
{
    tabs t;
    Q_EMIT t.area.tabBar()->tabCloseRequested(0);
    QPointer<flow_dock> dock = t.floating();
    ASSERT_TRUE(dock);
    // The page is deleted directly, with no close or attach, so neither hook may run and the other
    // two tabs stay.
    delete t.pages[0];
    t.deferred_deletes();
    EXPECT_FALSE(dock);
    EXPECT_EQ(t.area.count(), 2);
    EXPECT_EQ(t.area.before, 0);
    EXPECT_EQ(t.area.after, 0);
}

// Builds the event with a local position mapped from the global one, so the widget sees a
// consistent pair, and delivers it synchronously without moving the real cursor.
void send_mouse(QWidget* w, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(w->mapFromGlobal(global)), QPointF(global), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// Dragging the title bar with the left button moves the window by exactly
// the pointer's movement; another button does not drag.
TEST(flow, dragging_the_title_bar_moves_the_window)
{
    struct drag
    {
        Qt::MouseButton button;
        QPoint by;
        bool moves;
    };
    // Each case gives the button pressed, the total pointer offset and whether the window should
    // follow; the right-button case expects no movement.
    for (const drag& d : {drag{Qt::LeftButton, {37, -11}, true}, drag{Qt::RightButton, {25, 40}, false},
                          drag{Qt::LeftButton, {-3, 120}, true}}) {
        tabs t;
        Q_EMIT t.area.tabBar()->tabCloseRequested(2);
        flow_dock* dock = t.floating();
        ASSERT_NE(dock, nullptr);
        dock->setGeometry(200, 150, 300, 200);
        const QRect before = dock->geometry();
        QWidget* bar = dock->titleBarWidget();
        const QPoint press = bar->mapToGlobal(QPoint(10, 5));
        send_mouse(bar, QEvent::MouseButtonPress, press, d.button, d.button);
        // Moving in two steps, halfway and then the full offset, still has to leave the window at
        // the start plus the whole offset.
        send_mouse(bar, QEvent::MouseMove, press + d.by / 2, Qt::NoButton, d.button);
        send_mouse(bar, QEvent::MouseMove, press + d.by, Qt::NoButton, d.button);
        send_mouse(bar, QEvent::MouseButtonRelease, press + d.by, d.button, Qt::NoButton);
        const QRect after = dock->geometry();
        // The button is streamed into the failure message to tell the cases apart.
        EXPECT_EQ(after.topLeft(), before.topLeft() + (d.moves ? d.by : QPoint())) << d.button;
        EXPECT_EQ(after.size(), before.size());
        // Released: further moves do nothing.
        send_mouse(bar, QEvent::MouseMove, press + d.by + QPoint(50, 50), Qt::NoButton, Qt::NoButton);
        EXPECT_EQ(dock->geometry(), after);
    }
}

} // namespace
