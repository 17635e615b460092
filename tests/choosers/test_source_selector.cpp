/*
 * Drives a shown source_selector over the tree_fixture model and checks its text, tool tip, popup
 * tree and changed signal. Each test builds a selector_fixture, which sizes and shows the selector
 * and waits for it to be exposed, so that popup geometry and synthetic clicks work. open() shows
 * the popup and waits until its tree view is visible. Rows are looked up in the selector's proxy
 * by the last '/' segment of their display text, and clicks go through click_row and click_arrow.
 */
#include "tree_fixture.h"

#include "core/analog_data.h"
#include "gui/source_selector.h"
#include "gui/source_selector_model.h"
#include "gui/source_selector_view.h"

#include <QtGui/QColor>
#include <QtTest/QSignalSpy>

namespace varn::test {
namespace {

using gui::source_selector;

// The selector is a member of a class derived from tree_fixture, so the inherited model is built
// before it and destroyed after it.
struct selector_fixture : tree_fixture
{
    selector_fixture()
    {
        // A fixed size gives the popup a known place. Waiting for exposure keeps later clicks from
        // landing on a window that is not yet mapped.
        selector.resize(200, 24);
        selector.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&selector));
    }

    // The popup counts as open exactly when this view is visible, and every wait in the tests
    // polls that.
    QTreeView* view() { return selector.popup_view(); }
    bool popup_open() { return view()->isVisible(); }

    void open()
    {
        selector.showPopup();
        // The popup may become visible only after events run, so this waits up to 2000 ms. A
        // failed ASSERT returns only from open(), not from the test.
        ASSERT_TRUE(QTest::qWaitFor([&] { return popup_open(); }, 2000));
    }

    // Rows come from the proxy rather than the source model, because the popup view shows proxy
    // indices and clicks need those.
    QModelIndex row(const QString& name) { return find_row(selector.proxy(), name); }

    source_selector selector{&model, nullptr};
};

// The tool tip puts each level on its own line, indented four more spaces per depth, while
// currentText joins the same names with '/'. For ch1d that gives "dev\n    ch1\n        ch1d" and
// "dev/ch1/ch1d".
TEST(source_selector, tool_tip_lists_the_names_down_to_the_channel)
{
    selector_fixture f;
    f.selector.set_source(f.ch1);
    EXPECT_EQ(f.selector.toolTip(), QStringLiteral("dev\n    ch1"));
    f.selector.set_source(f.ch1d);
    EXPECT_EQ(f.selector.toolTip(), QStringLiteral("dev\n    ch1\n        ch1d"));
    EXPECT_EQ(f.selector.source(), f.ch1d);
    EXPECT_EQ(f.selector.currentText(), QStringLiteral("dev/ch1/ch1d"));
}

// The node belongs to a device that was never added to the model, so set_source drops the earlier
// ch2 instead of keeping it: no source, index -1 and an empty tool tip.
TEST(source_selector, a_node_outside_the_model_selects_nothing)
{
    selector_fixture f;
    f.selector.set_source(f.ch2);
    auto stray = make_device(QStringLiteral("stray"));
    auto* outside = add_input(stray.get(), QStringLiteral("y"));
    f.selector.set_source(outside);
    EXPECT_EQ(f.selector.source(), nullptr);
    EXPECT_EQ(f.selector.currentIndex(), -1);
    EXPECT_TRUE(f.selector.toolTip().isEmpty());
}

// At opening, rows show short names. The channel chosen at opening has a (240,240,240) background
// and other rows have none. The device row lacks ItemIsEnabled, so it cannot be chosen.
TEST(source_selector, open_tree_shows_short_names_marks_the_opening_channel_and_locks_devices)
{
    selector_fixture f;
    f.selector.set_source(f.ch2);
    f.open();
    const auto ch2 = f.row(QStringLiteral("ch2"));
    EXPECT_EQ(ch2.data().toString(), QStringLiteral("ch2"));
    EXPECT_EQ(ch2.data(Qt::BackgroundRole).value<QColor>(), QColor(240, 240, 240));
    EXPECT_FALSE(f.row(QStringLiteral("ch1")).data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(f.row(QStringLiteral("dev")).flags() & Qt::ItemIsEnabled);
    EXPECT_TRUE(ch2.flags() & Qt::ItemIsEnabled);
    f.selector.hidePopup();
    EXPECT_EQ(f.selector.currentText(), QStringLiteral("dev/ch2"));
}

// Clicking a device row or an expand arrow keeps the popup open and announces nothing. After the
// arrow click ch1 is not expanded. The choice stays ch2 until a channel row is clicked.
TEST(source_selector, device_rows_and_expand_arrows_keep_the_popup_open)
{
    selector_fixture f;
    f.selector.set_source(f.ch2);
    QSignalSpy changed(&f.selector, &source_selector::changed);
    f.open();

    click_row(f.view(), f.row(QStringLiteral("dev2")));
    EXPECT_TRUE(f.popup_open());
    click_arrow(f.view(), f.row(QStringLiteral("ch1")));
    EXPECT_TRUE(f.popup_open());
    EXPECT_FALSE(f.view()->isExpanded(f.row(QStringLiteral("ch1"))));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(f.selector.source(), f.ch2);

    // The next click on a channel still chooses it.
    click_row(f.view(), f.row(QStringLiteral("x")));
    // The popup closes after the click event is handled, so the test polls instead of checking at
    // once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.popup_open(); }, 2000));
    ASSERT_EQ(changed.count(), 1);
    // The signal's single argument is the chosen channel as an analog_data pointer.
    EXPECT_EQ(changed.at(0).at(0).value<analog_data*>(), f.x);
}

// Clicking the channel that is already chosen closes the popup silently. A different channel emits
// changed once and updates source, text and tool tip together.
TEST(source_selector, choosing_announces_only_a_different_channel)
{
    selector_fixture f;
    f.selector.set_source(f.ch1);
    QSignalSpy changed(&f.selector, &source_selector::changed);

    f.open();
    click_row(f.view(), f.row(QStringLiteral("ch1")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.popup_open(); }, 2000));
    EXPECT_EQ(changed.count(), 0);

    f.open();
    click_row(f.view(), f.row(QStringLiteral("ch1d")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.popup_open(); }, 2000));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<analog_data*>(), f.ch1d);
    EXPECT_EQ(f.selector.source(), f.ch1d);
    EXPECT_EQ(f.selector.currentText(), QStringLiteral("dev/ch1/ch1d"));
    EXPECT_EQ(f.selector.toolTip(), QStringLiteral("dev\n    ch1\n        ch1d"));
}

// Arrow keys move the source live: two Downs from ch1 change it. Escape then restores the channel
// chosen at opening and emits nothing.
TEST(source_selector, escape_after_arrow_keys_restores_the_channel_of_the_opening)
{
    selector_fixture f;
    f.selector.set_source(f.ch1);
    QSignalSpy changed(&f.selector, &source_selector::changed);
    f.open();
    QTest::keyClick(f.view(), Qt::Key_Down);
    QTest::keyClick(f.view(), Qt::Key_Down);
    EXPECT_NE(f.selector.source(), f.ch1);
    QTest::keyClick(f.view(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.popup_open(); }, 2000));
    EXPECT_EQ(f.selector.source(), f.ch1);
    EXPECT_EQ(f.selector.currentText(), QStringLiteral("dev/ch1"));
    EXPECT_EQ(changed.count(), 0);
}

// Setting the current row and then hiding the popup, as a click outside would, keeps ch2 and emits
// nothing.
TEST(source_selector, a_click_outside_changes_nothing)
{
    selector_fixture f;
    f.selector.set_source(f.ch2);
    QSignalSpy changed(&f.selector, &source_selector::changed);
    f.open();
    f.view()->setCurrentIndex(f.row(QStringLiteral("x")));
    f.selector.hidePopup();
    EXPECT_FALSE(f.popup_open());
    EXPECT_EQ(f.selector.source(), f.ch2);
    EXPECT_EQ(changed.count(), 0);
}

// Deleting the chosen channel object clears the source. Opening and closing the popup afterwards
// does not bring a stale choice back.
TEST(source_selector, a_deleted_channel_leaves_no_choice_behind)
{
    selector_fixture f;
    f.selector.set_source(f.ch2);
    delete f.ch2;
    EXPECT_EQ(f.selector.source(), nullptr);
    f.open();
    f.selector.hidePopup();
    EXPECT_EQ(f.selector.source(), nullptr);
}

} // namespace
} // namespace varn::test
