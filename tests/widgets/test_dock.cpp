/*
 * Tests the dock's state handling and its title bar inside a shown main window. Each state-table
 * case builds a fresh host with the dock in the left area, brings it to a start state, acts
 * through a title-bar button or setFloating, then checks floating, allowed areas, pin, maximised
 * state and the maximise button's tooltip and icon. Further tests cover restoring geometry after
 * maximise, the title bar as built, widgets inserted into the title row, the title label and the
 * close button. Buttons and the row are found by object name, so renaming them in the title bar
 * breaks these lookups.
 */
#include "gui/dock.h"
#include "gui/dock_title.h"

#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A view's dock as the tool docks derive it: it reaches its title bar.
struct view_dock : varn::gui::dock
{
    using dock::dock;
    using dock::title_bar;
};

// A dock in the left area of a shown main window.
struct host
{
    // Exposure is only expected, not asserted, since a constructor cannot leave the test; a
    // failure still marks it.
    host()
    {
        window.resize(900, 600);
        // Parented to the window, so the dock lives exactly as long as the host.
        d = new view_dock(&window);
        d->setWidget(new QLabel("view"));
        window.addDockWidget(Qt::LeftDockWidgetArea, d);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QToolButton* button(const char* name) const { return d->findChild<QToolButton*>(name); }
    QHBoxLayout* title_row() const { return d->findChild<QHBoxLayout*>("horizontalLayout"); }

    QMainWindow window;
    view_dock* d;
};

// QIcon has no equality of its own, so both icons are rendered at 20×20 and the images compared.
bool same_icon(const QIcon& icon, const char* resource)
{
    return icon.pixmap(20, 20).toImage() == QIcon(resource).pixmap(20, 20).toImage();
}

// Names of the title row's items, "spacer" for a spacer.
QStringList row(const QHBoxLayout* layout)
{
    QStringList names;
    for (int i = 0; i < layout->count(); ++i) {
        // Items without a widget read as "spacer"; in this title row that is the spacer between
        // pin and line.
        QWidget* w = layout->itemAt(i)->widget();
        names << (w ? w->objectName() : QString("spacer"));
    }
    return names;
}

void floating(host& h)
{
    h.d->setFloating(true);
}

// Floating then pressing pin leaves the dock docked with pin checked, the state the "pin checked"
// row ends in.
void pinned(host& h)
{
    h.d->setFloating(true);
    h.button("pin")->click();
}

// start brings a fresh host to the state before the step, act is the step; the remaining fields
// are what must hold afterwards.
struct dock_case
{
    const char* name;
    std::function<void(host&)> start, act;
    bool floating;
    Qt::DockWidgetAreas allowed;
    bool pin_checked;
    bool maximized;
};

TEST(dock, follows_the_state_table)
{
    // click and twice capture a button name only and look the button up on whichever host the case
    // runs on.
    const auto click = [](const char* b) { return [b](host& h) { h.button(b)->click(); }; };
    const auto twice = [](const char* b) {
        return [b](host& h) {
            h.button(b)->click();
            h.button(b)->click();
        };
    };
    // Allowed areas depend on how the dock came to float: unpinning forbids every area, while a
    // drag out through setFloating alone keeps the left area. For "restored, was docked": pinned
    // leaves it docked, the first maximise press floats and maximises it, the second docks it
    // again in the left area with pin checked.
    const dock_case cases[] = {
        {"pin checked", floating, click("pin"), false, Qt::LeftDockWidgetArea, true, false},
        {"pin unchecked", pinned, click("pin"), true, Qt::NoDockWidgetArea, false, false},
        {"dragged out", pinned, [](host& h) { h.d->setFloating(true); }, true, Qt::LeftDockWidgetArea, false, false},
        {"re-docked", floating, [](host& h) { h.d->setFloating(false); }, false, Qt::NoDockWidgetArea, true, false},
        {"maximised", pinned, click("maximize"), true, Qt::NoDockWidgetArea, false, true},
        {"restored, was docked", pinned, twice("maximize"), false, Qt::LeftDockWidgetArea, true, false},
        {"restored, was floating", floating, twice("maximize"), true, Qt::NoDockWidgetArea, false, false},
    };
    for (const dock_case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new host for every row keeps one case's state out of the next.
        host h;
        c.start(h);
        c.act(h);
        EXPECT_EQ(h.d->isFloating(), c.floating);
        EXPECT_EQ(h.d->allowedAreas(), c.allowed);
        EXPECT_EQ(h.button("pin")->isChecked(), c.pin_checked);
        EXPECT_EQ(h.d->title_bar()->is_pinned(), c.pin_checked);
        EXPECT_EQ(h.d->isMaximized(), c.maximized);
        QToolButton* maximize = h.button("maximize");
        EXPECT_EQ(maximize->toolTip(), c.maximized ? "Restore" : "Maximize");
        EXPECT_TRUE(same_icon(maximize->icon(), c.maximized ? ":/dock/restore" : ":/dock/maximize"));
        // Only a docked dock has an area to check.
        if (!c.floating) {
            EXPECT_EQ(h.window.dockWidgetArea(h.d), Qt::LeftDockWidgetArea);
        }
    }
}

TEST(dock, restored_from_floating_returns_to_its_former_geometry)
{
    host h;
    h.d->setFloating(true);
    h.d->setGeometry(120, 90, 320, 240);
    const QRect before = h.d->geometry();
    h.button("maximize")->click();
    ASSERT_TRUE(h.d->isMaximized());
    // The window system applies the maximised geometry in its own time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return h.d->geometry() != before; }, 5000));
    h.button("maximize")->click();
    EXPECT_FALSE(h.d->isMaximized());
    // On timeout the message reports where the dock ended up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return h.d->geometry() == before; }, 5000))
        << "now at " << h.d->geometry().x() << "," << h.d->geometry().y() << " " << h.d->geometry().width() << "x"
        << h.d->geometry().height();
}

TEST(dock, pinning_a_maximised_dock_docks_it_and_offers_maximise_again)
{
    host h;
    pinned(h);
    h.button("maximize")->click();
    // Pinning while maximised docks the dock and clears the maximised state, so the button must
    // offer maximise again.
    h.button("pin")->click();
    EXPECT_FALSE(h.d->isFloating());
    EXPECT_EQ(h.button("maximize")->toolTip(), "Maximize");
    // The next press maximises again instead of restoring.
    h.button("maximize")->click();
    EXPECT_TRUE(h.d->isFloating());
    EXPECT_TRUE(h.d->isMaximized());
}

TEST(dock, title_bar_as_built)
{
    host h;
    dock_title* bar = h.d->title_bar();
    EXPECT_EQ(h.d->titleBarWidget(), bar);
    EXPECT_EQ(bar->objectName(), "dock_title");
    EXPECT_EQ(bar->windowTitle(), "Form");
    EXPECT_EQ(bar->sizeHint(), QSize(26, 26));
    EXPECT_EQ(bar->minimumSizeHint(), QSize(26, 26));
    // The row as built, before anything is inserted: pin, spacer, line, title, maximize, close at
    // indices 0 to 5.
    EXPECT_EQ(row(h.title_row()), QStringList({"pin", "spacer", "line", "title", "maximize", "close"}));
    // The label text and window title "Form" are the title bar's own defaults before any
    // set_title.
    EXPECT_EQ(h.d->findChild<QLabel*>("title")->text(), "TextLable");
    EXPECT_EQ(h.button("pin")->toolTip(), "Toggle pin status");
    EXPECT_TRUE(h.button("pin")->isCheckable());
    EXPECT_EQ(h.button("close")->toolTip(), "Close");
    // Both pin states have their own picture.
    const QIcon pin = h.button("pin")->icon();
    EXPECT_NE(pin.pixmap(20, 20, QIcon::Normal, QIcon::Off).toImage(),
              pin.pixmap(20, 20, QIcon::Normal, QIcon::On).toImage());
    EXPECT_TRUE(same_icon(h.button("close")->icon(), ":/dock/close"));
    // Each resource must load; a missing one renders a null pixmap.
    for (const char* resource : {":/dock/resources/pin.png", ":/dock/resources/pin_on.png", ":/dock/maximize",
                                 ":/dock/restore", ":/dock/close"})
        EXPECT_FALSE(QIcon(resource).pixmap(20, 20).isNull()) << resource;
}

TEST(dock, derived_docks_insert_into_the_title_row)
{
    host h;
    auto* first = new QLabel("first");
    first->setObjectName("first");
    auto* second = new QLabel("second");
    second->setObjectName("second");
    // Both go in at index 4, so the second pushes the first right: title at 3, second at 4, first
    // at 5, maximize moved to 6, then fit is inserted at 6 just before maximize.
    h.d->title_bar()->insert_widget(4, first);
    h.d->title_bar()->insert_widget(4, second);
    QAction action("fit");
    h.d->title_bar()->insert_button(6, &action);
    auto* button = qobject_cast<QToolButton*>(h.title_row()->itemAt(6)->widget());
    ASSERT_NE(button, nullptr);
    // Named here so row() can list it.
    button->setObjectName("fit");
    EXPECT_EQ(row(h.title_row()),
              QStringList({"pin", "spacer", "line", "title", "second", "first", "fit", "maximize", "close"}));
    EXPECT_EQ(button->defaultAction(), &action);
    // The inserted button gets the title bar's button look: 16×16 icon, fixed 20×20 size,
    // auto-raise.
    EXPECT_EQ(button->iconSize(), QSize(16, 16));
    EXPECT_EQ(button->minimumSize(), QSize(20, 20));
    EXPECT_EQ(button->maximumSize(), QSize(20, 20));
    EXPECT_TRUE(button->autoRaise());
}

TEST(dock, set_title_changes_only_the_label)
{
    host h;
    h.d->setWindowTitle("window");
    h.d->set_title("Spectrum");
    EXPECT_EQ(h.d->findChild<QLabel*>("title")->text(), "Spectrum");
    EXPECT_EQ(h.d->windowTitle(), "window");
}

TEST(dock, close_button_closes_the_dock)
{
    host h;
    ASSERT_TRUE(h.d->isVisible());
    h.button("close")->click();
    EXPECT_FALSE(h.d->isVisible());
}

} // namespace
