/*
 * Checks the collapsible frame: it starts collapsed with its content and extra widgets hidden and
 * a fixed vertical size. Its title check box, found by object name and carrying the title text,
 * opens it, and set_expanded closes it again. A widget added while open must land in the title
 * row, visible, without ever appearing as a top-level window.
 */
#include "gui/expanding_frame.h"

#include <QtCore/QEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

namespace {

using varn::gui::expanding_frame;

// Notes whether the widget was ever shown while a window of its own.
struct shown_as_window : QObject
{
    // Only records the event; returning false lets the Show event reach the widget as usual.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && static_cast<QWidget*>(o)->isWindow())
            seen = true;
        return false;
    }
    bool seen = false;
};

struct framed
{
    // content and extra are declared before frame, so both exist when frame is built; content goes
    // to the constructor and extra through add_widget.
    framed() : content(new QLabel("content")), frame("Options", content)
    {
        frame.add_widget(extra);
        frame.show();
    }
    QCheckBox* title_box() const { return frame.findChild<QCheckBox*>("_title_box"); }

    QLabel* content;
    QLabel* extra = new QLabel("extra");
    expanding_frame frame;
};

TEST(expanding_frame, starts_collapsed_and_opens_on_its_check_box)
{
    framed f;
    ASSERT_NE(f.title_box(), nullptr);
    EXPECT_EQ(f.title_box()->text(), "Options");
    EXPECT_FALSE(f.frame.is_expanded());
    EXPECT_FALSE(f.content->isVisible());
    EXPECT_FALSE(f.extra->isVisible());
    EXPECT_EQ(f.frame.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);

    f.title_box()->click();
    EXPECT_TRUE(f.frame.is_expanded());
    EXPECT_TRUE(f.content->isVisible());
    EXPECT_TRUE(f.extra->isVisible());
    EXPECT_EQ(f.frame.sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
    EXPECT_EQ(f.frame.sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);

    f.frame.set_expanded(false);
    EXPECT_FALSE(f.content->isVisible());
    EXPECT_FALSE(f.extra->isVisible());
    EXPECT_EQ(f.frame.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
}

TEST(expanding_frame, widget_added_while_open_shows_in_the_title_row_only)
{
    framed f;
    f.frame.set_expanded(true);
    auto* late = new QLabel("late");
    shown_as_window watch;
    late->installEventFilter(&watch);
    f.frame.add_widget(late);
    EXPECT_TRUE(late->isVisible());
    EXPECT_EQ(late->parentWidget(), f.title_box());
    // A widget shown before being reparented would briefly appear as its own window and set seen.
    EXPECT_FALSE(watch.seen);
    // Right-aligned: after the expanding spacer.
    EXPECT_GT(late->geometry().left(), f.title_box()->width() / 2);
}

} // namespace
