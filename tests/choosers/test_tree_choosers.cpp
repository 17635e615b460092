/*
 * Tests the generic combobox tree, the selection tree's context menu and the sources dialog.
 * recording_tree stores every index the drop-down announces, so a test can count announcements
 * after the popup closes. generic_tree fills a two-level QStandardItemModel, sets it as the
 * proxy's source and only then builds the box. The selection and dialog tests reuse tree_fixture's
 * device model. with_context_menu inspects a menu from a zero-delay timer, which can only fire
 * while the request is running an event loop.
 */
#include "tree_fixture.h"

#include "core/selection_data_model.h"
#include "gui/model/combobox/tree.h"
#include "gui/selection_tree.h"
#include "gui/sources_dialog.h"
#include "gui/view/combobox/tree.h"

#include <QtCore/QTimer>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

namespace varn::test {
namespace {

// Records what the drop-down announces.
class recording_tree : public gui::view::combobox::tree
{
public:
    using tree::tree;
    // QPersistentModelIndex keeps each stored index valid across later model changes, which a
    // plain QModelIndex would not.
    std::vector<QPersistentModelIndex> chosen;

protected:
    // Only records; the base class's own handling of the announcement is not called.
    void index_chosen(const QModelIndex& index) override { chosen.emplace_back(index); }
};

// groups a (a1, a2) and b (b1).
struct generic_tree
{
    generic_tree()
    {
        // Two groups: "a" with leaves a1 and a2, and "b" with b1. Each leaf is appended to its
        // group before the group is added to the model.
        for (const auto& [group, leaves] : {std::pair{"a", QStringList{"a1", "a2"}}, {"b", QStringList{"b1"}}}) {
            auto* g = new QStandardItem(QString::fromLatin1(group));
            for (const auto& l : leaves)
                g->appendRow(new QStandardItem(l));
            items.appendRow(g);
        }
        // The proxy needs its source before the box is built on it.
        proxy.setSourceModel(&items);
        // The box is held by pointer so that it is constructed only after the rows exist.
        box = std::make_unique<recording_tree>(&proxy, nullptr);
        box->resize(200, 24);
        box->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    }

    QModelIndex row(const QString& name) { return find_row(&proxy, name); }
    bool popup_open() { return box->popup_view()->isVisible(); }
    void open()
    {
        box->showPopup();
        ASSERT_TRUE(QTest::qWaitFor([&] { return popup_open(); }, 2000));
    }

    // Members are destroyed in reverse order: box first, then proxy, then items, so the view never
    // outlives the models it shows.
    QStandardItemModel items;
    gui::model::combobox::tree proxy;
    // Built once the model has its rows, which it expands.
    std::unique_ptr<recording_tree> box;
};

// Rows with children are not choosable: clicking b keeps the popup open. Clicking a1, which is
// already current, closes the popup without announcing. b1 is announced exactly once and becomes
// the text. marked_index reports the row that was current at opening.
TEST(combobox_tree, chooses_deeper_rows_only_and_announces_a_change_once)
{
    generic_tree t;
    t.box->set_current_index(t.row(QStringLiteral("a1")));
    t.open();
    EXPECT_EQ(t.proxy.marked_index(), t.row(QStringLiteral("a1")));

    click_row(t.box->popup_view(), t.row(QStringLiteral("b")));
    EXPECT_TRUE(t.popup_open());
    click_row(t.box->popup_view(), t.row(QStringLiteral("a1")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !t.popup_open(); }, 2000));
    EXPECT_TRUE(t.box->chosen.empty());

    t.open();
    click_row(t.box->popup_view(), t.row(QStringLiteral("b1")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !t.popup_open(); }, 2000));
    ASSERT_EQ(t.box->chosen.size(), 1u);
    EXPECT_EQ(QModelIndex(t.box->chosen[0]), t.row(QStringLiteral("b1")));
    EXPECT_EQ(t.box->currentText(), QStringLiteral("b1"));
}

// An arrow click on b leaves the popup open, leaves b not expanded and announces nothing. Only the
// later leaf click announces.
TEST(combobox_tree, expanding_a_row_keeps_the_popup_open)
{
    generic_tree t;
    t.box->set_current_index(t.row(QStringLiteral("a2")));
    t.open();
    click_arrow(t.box->popup_view(), t.row(QStringLiteral("b")));
    EXPECT_TRUE(t.popup_open());
    EXPECT_FALSE(t.box->popup_view()->isExpanded(t.row(QStringLiteral("b"))));
    EXPECT_TRUE(t.box->chosen.empty());
    click_row(t.box->popup_view(), t.row(QStringLiteral("a1")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !t.popup_open(); }, 2000));
    ASSERT_EQ(t.box->chosen.size(), 1u);
    EXPECT_EQ(QModelIndex(t.box->chosen[0]), t.row(QStringLiteral("a1")));
}

// Runs `check` on the context menu that `request` opens, then closes it.
template <class Request, class Check>
void with_context_menu(Request request, Check check)
{
    // seen is captured by reference. It can turn true before the EXPECT below only if the timer
    // fires inside request().
    bool seen = false;
    // With zero delay the callback runs on the first pass of whichever event loop runs next, which
    // is the menu's when request() opens it modally.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // If no QMenu is the active popup, seen stays false and the failure message below reports
        // it.
        if (!menu)
            return;
        seen = true;
        check(menu);
        // Closing the menu ends its loop, so request() can return.
        menu->close();
    });
    request();
    EXPECT_TRUE(seen) << "no context menu opened";
}

// The menu at the dev row has two actions. select_children then checks ch1 and ch2, in model
// order, and not ch1d or dev2's x. deselect_children clears them. A channel row's menu has no
// actions.
TEST(selection_tree, select_children_checks_every_channel_of_a_device)
{
    tree_fixture f;
    selection_data_model selection(nullptr, 0);
    selection.setSourceModel(&f.model);
    gui::selection_tree tree(&selection, nullptr);
    tree.resize(300, 300);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));

    const auto dev = find_row(&selection, QStringLiteral("dev"));
    with_context_menu([&] { tree.menu_request(tree.visualRect(dev).center()); },
                      [&](QMenu* menu) { EXPECT_EQ(menu->actions().size(), 2); });
    tree.select_children();
    std::vector<analog_data*> got;
    selection.get_selections(std::back_inserter(got));
    EXPECT_EQ(got, (std::vector<analog_data*>{f.ch1, f.ch2}));

    tree.deselect_children();
    got.clear();
    selection.get_selections(std::back_inserter(got));
    EXPECT_TRUE(got.empty());

    const auto ch2 = find_row(&selection, QStringLiteral("ch2"));
    with_context_menu([&] { tree.menu_request(tree.visualRect(ch2).center()); },
                      [&](QMenu* menu) { EXPECT_TRUE(menu->actions().isEmpty()); });
}

// Checks set through the dialog's selection model appear in get_selections in model order.
// Accepting and reshowing restores the geometry from acceptance despite the 500x500 resize, and
// every check is cleared, including on x.
TEST(sources_dialog, reopens_with_nothing_checked_at_its_last_size_and_place)
{
    tree_fixture f;
    gui::sources_dialog dialog(&f.model, nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select data sources"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* selection = dialog.selection();
    selection->setData(find_row(selection, QStringLiteral("ch2")), Qt::Checked, Qt::CheckStateRole);
    selection->setData(find_row(selection, QStringLiteral("x")), Qt::Checked, Qt::CheckStateRole);
    std::vector<analog_data*> got;
    dialog.get_selections(std::back_inserter(got));
    EXPECT_EQ(got, (std::vector<analog_data*>{f.ch2, f.x}));

    dialog.setGeometry(40, 50, 333, 277);
    // The geometry is read back rather than reusing the requested rectangle, because the window
    // system may adjust what was asked.
    const QRect closed_at = dialog.geometry();
    dialog.accept();
    dialog.resize(500, 500);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.geometry(), closed_at);
    got.clear();
    dialog.get_selections(std::back_inserter(got));
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(find_row(selection, QStringLiteral("x")).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

} // namespace
} // namespace varn::test
