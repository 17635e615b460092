// The series attribute table: its model's rows, persistence and curve
// bookkeeping, and the table with its menu and list editor, over a real
// chart with curves on two axes.
#include "attrs_fixtures.h"

#include "gui/chart/view/selector.h"
#include "gui/view/delegate/series.h"
#include "gui/view/series_attrs.h"

#include "support/time_limit.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTreeView>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

#include <random>

namespace {

using varn::gui::chart::series;
using varn::test::attrs_chart;
using varn::test::stats_attrs;

QDomElement new_root(QDomDocument& doc)
{
    auto e = doc.createElement(QStringLiteral("attrs"));
    doc.appendChild(e);
    return e;
}

TEST(series_attrs, rows_show_curve_quantity_and_value)
{
    attrs_chart ch;
    stats_attrs m(ch.chart.series_model());
    EXPECT_EQ(m.columnCount(), 3);
    m.add_row();
    EXPECT_EQ(m.shown(0, 0), "-");
    EXPECT_EQ(m.shown(0, 1), "mean");
    EXPECT_EQ(m.data(m.index(0, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));

    ASSERT_TRUE(m.choose(0, ch.a));
    EXPECT_EQ(m.shown(0, 0), "a");
    EXPECT_EQ(m.shown(0, 2), "3.00000");
    ASSERT_TRUE(m.setData(m.index(0, 1), 1, Qt::EditRole));
    EXPECT_EQ(m.shown(0, 1), "max");
    EXPECT_EQ(m.shown(0, 2), "6.00000");

    // Decimals follow the magnitude.
    m.set_value(0, 1234.5678);
    EXPECT_EQ(m.shown(0, 2), "1234.57");
    // A type outside the names shows nothing.
    m.setData(m.index(0, 1), 7, Qt::EditRole);
    EXPECT_TRUE(m.shown(0, 1).isEmpty());

    // The value cell is not edited; only the edit role is taken.
    EXPECT_FALSE(m.setData(m.index(0, 2), 5.0, Qt::EditRole));
    EXPECT_FALSE(m.setData(m.index(0, 1), 2, Qt::DisplayRole));
    EXPECT_FALSE(m.flags(m.index(0, 2)) & Qt::ItemIsEditable);
    EXPECT_TRUE(m.flags(m.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(m.flags(m.index(0, 1)) & Qt::ItemIsEditable);
}

// Each index points into its row, and rows stay where they are while
// others come and go.
TEST(series_attrs, index_pointers_survive_rows_added_and_removed)
{
    attrs_chart ch;
    stats_attrs m(ch.chart.series_model());
    m.add_row();
    m.setData(m.index(0, 1), 2, Qt::EditRole);
    const QPersistentModelIndex type_cell = m.index(0, 1);
    const void* before = type_cell.internalPointer();
    for (int i = 0; i < 100; ++i)
        m.add_row();
    m.remove_row(50);
    EXPECT_EQ(m.index(0, 1).internalPointer(), before);
    EXPECT_EQ(*static_cast<const int*>(m.index(0, 1).internalPointer()), 2);
    m.choose(3, ch.b);
    EXPECT_EQ(m.index(3, 0).internalPointer(), ch.b);
}

TEST(series_attrs, a_row_without_curve_saves_only_its_type)
{
    attrs_chart ch;
    stats_attrs m(ch.chart.series_model());
    m.add_row();
    m.setData(m.index(0, 1), 2, Qt::EditRole);
    QDomDocument doc;
    auto root = new_root(doc);
    m.save(root);
    const auto p = root.firstChildElement();
    EXPECT_EQ(p.tagName(), "parameter");
    EXPECT_EQ(p.attributes().size(), 1);
    EXPECT_EQ(p.attribute("type"), "2");
    EXPECT_TRUE(p.nextSiblingElement().isNull());

    stats_attrs loaded(ch.chart.series_model());
    loaded.load(root);
    ASSERT_EQ(loaded.rowCount(), 1);
    EXPECT_EQ(loaded.shown(0, 0), "-");
    EXPECT_EQ(loaded.shown(0, 1), "min");
}

// A row on a curve saves its axis and place and loads onto the same curve,
// watched again, without computing its value at once.
TEST(series_attrs, a_row_with_a_curve_loads_onto_the_same_curve)
{
    attrs_chart ch;
    // A second curve on the second axis: "c" at 0, "d" at 1.
    series* d = ch.add({5, 5, 5, 5}, QStringLiteral("d"));
    ch.chart.series_model()->move_series(d, ch.chart.axis_y_at(1), -1);
    stats_attrs m(ch.chart.series_model());
    for (series* s : {ch.b, d}) {
        m.add_row();
        m.choose(m.rowCount() - 1, s);
    }
    QDomDocument doc;
    auto root = new_root(doc);
    m.save(root);
    const auto first = root.firstChildElement();
    const auto second = first.nextSiblingElement();
    EXPECT_EQ(first.attribute("axis_idx"), "0");
    EXPECT_EQ(first.attribute("series_idx"), "1");
    EXPECT_EQ(second.attribute("axis_idx"), "1");
    EXPECT_EQ(second.attribute("series_idx"), "1");

    stats_attrs loaded(ch.chart.series_model());
    loaded.load(root);
    ASSERT_EQ(loaded.rowCount(), 2);
    EXPECT_EQ(loaded.curve(0), ch.b);
    EXPECT_EQ(loaded.curve(1), d);
    EXPECT_TRUE(loaded.updates.empty());
    EXPECT_EQ(loaded.shown(1, 2), "0.000000");
    Q_EMIT d->data_changed();
    EXPECT_EQ(loaded.updates[1], 1);
    EXPECT_EQ(loaded.shown(1, 2), "5.00000");
}

// A saved curve that is no longer there loads as a row without one.
TEST(series_attrs, a_curve_out_of_range_loads_curveless)
{
    attrs_chart ch;
    const char* rows[] = {
        R"(<parameter axis_idx="2" series_idx="0" type="1"/>)", R"(<parameter axis_idx="0" series_idx="2" type="1"/>)",
        R"(<parameter axis_idx="-1" series_idx="0" type="1"/>)", R"(<parameter axis_idx="1" series_idx="-1" type="1"/>)",
        R"(<parameter axis_idx="x" series_idx="0" type="1"/>)", R"(<parameter series_idx="0" type="1"/>)",
        R"(<parameter axis_idx="0" type="1"/>)",
    };
    for (const char* row : rows) {
        QDomDocument doc;
        ASSERT_TRUE(bool(doc.setContent(QStringLiteral("<attrs>%1</attrs>").arg(QLatin1String(row)))));
        stats_attrs m(ch.chart.series_model());
        m.load(doc.documentElement());
        ASSERT_EQ(m.rowCount(), 1) << row;
        EXPECT_EQ(m.curve(0), nullptr) << row;
        EXPECT_EQ(m.shown(0, 0), "-") << row;
        EXPECT_EQ(m.shown(0, 1), "max") << row;
    }
}

// Two rows on one curve: its deletion leaves both without a curve; when
// one row moves to another curve, the other still follows the first.
TEST(series_attrs, rows_sharing_a_curve)
{
    attrs_chart ch;
    stats_attrs m(ch.chart.series_model());
    m.add_row();
    m.add_row();
    m.choose(0, ch.a);
    m.choose(1, ch.a);
    m.updates.clear();

    m.choose(0, ch.b);
    Q_EMIT ch.a->data_changed();
    EXPECT_EQ(m.updates[1], 1);
    Q_EMIT ch.a->range_x_changed();
    EXPECT_EQ(m.updates[1], 2);
    // Watched once, however many rows held it.
    m.choose(0, ch.a);
    m.updates.clear();
    Q_EMIT ch.a->data_changed();
    EXPECT_EQ(m.updates[0], 1);
    EXPECT_EQ(m.updates[1], 1);

    int renamed = 0;
    QObject::connect(&m, &QAbstractItemModel::dataChanged, [&](const QModelIndex& tl, const QModelIndex&) {
        renamed += tl.column() == 0;
    });
    ch.a->set_name(QStringLiteral("renamed"));
    EXPECT_EQ(renamed, 2);
    EXPECT_EQ(m.shown(1, 0), "renamed");

    delete ch.a;
    EXPECT_EQ(m.curve(0), nullptr);
    EXPECT_EQ(m.curve(1), nullptr);
    EXPECT_EQ(m.shown(0, 0), "-");
    EXPECT_EQ(m.shown(1, 0), "-");
    EXPECT_EQ(m.shown(1, 1), "mean");
}

// A curve no row holds any more is let go; an address that is no curve of
// the chart leaves the row without one.
TEST(series_attrs, curves_let_go_and_unknown_addresses)
{
    attrs_chart ch;
    stats_attrs m(ch.chart.series_model());
    m.add_row();
    m.choose(0, ch.a);
    m.choose(0, ch.b);
    m.updates.clear();
    Q_EMIT ch.a->data_changed();
    EXPECT_TRUE(m.updates.empty());

    int foreign = 0;
    EXPECT_TRUE(m.choose(0, &foreign));
    EXPECT_EQ(m.curve(0), nullptr);
    EXPECT_EQ(m.shown(0, 0), "-");
    Q_EMIT ch.b->data_changed();
    EXPECT_TRUE(m.updates.empty());
}

// A removed row's curve stays watched; a new row on it is not watched twice.
TEST(series_attrs, removing_a_row_keeps_its_curve_watched)
{
    attrs_chart ch;
    stats_attrs m(ch.chart.series_model());
    m.add_row();
    m.choose(0, ch.c);
    m.remove_row(0);
    m.add_row();
    m.choose(0, ch.c);
    m.updates.clear();
    Q_EMIT ch.c->data_changed();
    EXPECT_EQ(m.updates[0], 1);
}

// Whatever the saved rows hold, loading ends in rows that are curveless or
// on a curve of the chart.
TEST(series_attrs, loading_scrambled_rows_is_safe)
{
    const unsigned seed = 1512;
    std::cout << "seed " << seed << std::endl;
    std::mt19937 gen(seed);
    const QStringList values = {"0", "1", "2", "-1", "3", "x", "", "2147483648", "1e3", "-0"};
    auto pick = [&] { return values[int(gen() % unsigned(values.size()))]; };
    attrs_chart ch;
    stats_attrs m(ch.chart.series_model());
    for (int i = 0; i < 200; ++i) {
        QDomDocument doc;
        ASSERT_TRUE(bool(doc.setContent(
            QStringLiteral("<attrs><parameter axis_idx=\"%1\" series_idx=\"%2\" type=\"%3\"/></attrs>")
                .arg(pick(), pick(), pick()))));
        m.load(doc.documentElement());
    }
    ASSERT_EQ(m.rowCount(), 200);
    for (int r = 0; r < m.rowCount(); ++r) {
        const series* s = m.curve(r);
        EXPECT_TRUE(!s || s == ch.a || s == ch.b || s == ch.c);
        (void)m.shown(r, 0);
        (void)m.shown(r, 1);
    }
}

// The table over a model of five rows, shown.
struct attrs_table
{
    attrs_table()
        : model(ch.chart.series_model())
        , table(&model, nullptr)
    {
        for (int i = 0; i < 5; ++i) {
            model.add_row();
            model.set_value(i, i);
        }
        table.resize(400, 200);
        table.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&table));
    }

    QStringList menu_texts()
    {
        table.context_menu_request(QPoint(5, 5));
        auto* menu = table.findChild<QMenu*>();
        QStringList texts;
        if (!menu)
            return {"<no menu>"};
        for (auto* a : menu->actions())
            texts << a->text();
        menu->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return texts;
    }

    attrs_chart ch;
    stats_attrs model;
    varn::gui::view::series_attrs table;
};

TEST(series_attrs_table, remove_takes_every_selected_row)
{
    attrs_table t;
    EXPECT_EQ(t.menu_texts(), QStringList{"Add"});
    auto* selection = t.table.selectionModel();
    selection->select(t.model.index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(t.model.index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(t.menu_texts(), (QStringList{"Add", "Remove"}));
    t.table.remove_parameters();
    ASSERT_EQ(t.model.rowCount(), 3);
    EXPECT_EQ(t.model.value(0), 0);
    EXPECT_EQ(t.model.value(1), 2);
    EXPECT_EQ(t.model.value(2), 4);
    EXPECT_EQ(t.menu_texts(), QStringList{"Add"});
    // The menu's "Add" appends a row.
    t.table.context_menu_request(QPoint(5, 5));
    t.table.findChild<QMenu*>()->actions().front()->trigger();
    EXPECT_EQ(t.model.rowCount(), 4);
}

TEST(series_attrs_table, layout_of_the_table)
{
    attrs_table t;
    EXPECT_GE(t.table.columnWidth(0), 120);
    EXPECT_FALSE(t.table.horizontalHeader()->isVisible());
    EXPECT_FALSE(t.table.verticalHeader()->isVisible());
    EXPECT_EQ(t.table.verticalHeader()->defaultSectionSize(), 22);
    EXPECT_FALSE(t.table.showGrid());
    EXPECT_FALSE(t.table.editTriggers() & QAbstractItemView::DoubleClicked);
    // Column 1 takes what the others leave.
    EXPECT_EQ(t.table.columnWidth(0) + t.table.columnWidth(1) + t.table.columnWidth(2),
              t.table.width() - (t.table.verticalScrollBar()->isVisible() ? t.table.verticalScrollBar()->width() : 0) -
                  3);
    // A long curve name widens column 0.
    t.ch.a->set_name(QString(60, QLatin1Char('w')));
    t.model.choose(0, t.ch.a);
    EXPECT_GT(t.table.columnWidth(0), 200);
}

// Choosing a quantity in the list commits it at once, without leaving the
// cell.
TEST(series_attrs_table, choosing_a_quantity_commits_at_once)
{
    attrs_table t;
    t.table.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&t.table));
    t.table.setFocus();
    const QModelIndex cell = t.model.index(2, 1);
    t.table.setCurrentIndex(cell);
    t.table.edit(cell);
    auto* box = t.table.viewport()->findChild<QComboBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->count(), 3);
    EXPECT_EQ(box->currentIndex(), 0);
    ASSERT_TRUE(varn::test::wait_until([&] { return box->hasFocus(); }, 2000));
    box->setCurrentIndex(2);
    EXPECT_EQ(t.model.type(2), 2);
    EXPECT_EQ(t.model.updates[2], 1);
    // The edit ended with the commit.
    EXPECT_TRUE(varn::test::wait_until([&] { return t.table.viewport()->findChild<QComboBox*>() == nullptr; }, 2000));
}

// The curve cell's editor open on `row` of a shown, focused table.
varn::gui::chart::view::selector* open_curve_editor(attrs_table& t, int row)
{
    t.table.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&t.table));
    t.table.setFocus();
    const QModelIndex cell = t.model.index(row, 0);
    t.table.setCurrentIndex(cell);
    t.table.edit(cell);
    auto* box = t.table.viewport()->findChild<varn::gui::chart::view::selector*>();
    if (box) {
        EXPECT_TRUE(varn::test::wait_until([&] { return box->hasFocus(); }, 2000));
    }
    return box;
}

// Picking a curve in the chooser's popup commits it at once: the row takes
// that curve and lets its old one go.
TEST(series_attrs_table, choosing_a_curve_in_the_popup_commits_it)
{
    attrs_table t;
    t.model.choose(1, t.ch.a);
    auto* box = open_curve_editor(t, 1);
    ASSERT_NE(box, nullptr);
    // The editor opens on the row's curve, which is no edit.
    EXPECT_EQ(box->current_series(), t.ch.a);
    EXPECT_EQ(box->currentText(), "a");
    EXPECT_EQ(t.model.curve(1), t.ch.a);

    box->showPopup();
    QTreeView* popup = box->popup_view();
    ASSERT_TRUE(varn::test::wait_until([&] { return popup->isVisible(); }, 5000));
    // Curve "c" is the only curve of the second axis.
    const QModelIndex c = popup->model()->index(0, 0, popup->model()->index(1, 0));
    ASSERT_EQ(c.data().toString(), "c");
    t.model.updates.clear();
    // A release too soon after the opening is taken for the opening click.
    ASSERT_TRUE(varn::test::wait_until(
        [&] {
            const QPoint at = popup->visualRect(c).center();
            QTest::mousePress(popup->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseRelease(popup->viewport(), Qt::LeftButton, {}, at);
            return !popup->isVisible();
        },
        5000));
    EXPECT_EQ(t.model.curve(1), t.ch.c);
    EXPECT_EQ(t.model.shown(1, 0), "c");
    EXPECT_EQ(t.model.updates[1], 1);
    EXPECT_EQ(t.model.value(1), 25);
    // The edit ended with the commit.
    EXPECT_TRUE(varn::test::wait_until(
        [&] { return t.table.viewport()->findChild<varn::gui::chart::view::selector*>() == nullptr; }, 2000));
    // "a" is no row's any more: its changes update nothing.
    t.model.updates.clear();
    Q_EMIT t.ch.a->data_changed();
    EXPECT_TRUE(t.model.updates.empty());
}

// Whatever the editor holds, the row only ever takes a curve of its own
// chart: a curve of another chart, or one deleted while the editor was
// open, leaves it without one.
TEST(series_attrs_table, a_curve_not_of_the_chart_is_never_taken)
{
    attrs_table t;
    t.model.choose(0, t.ch.a);
    t.model.choose(1, t.ch.b);

    varn::test::attrs_chart other;
    varn::gui::view::delegate::series foreign(other.chart.series_model(), nullptr);
    std::unique_ptr<QWidget> editor(foreign.createEditor(t.table.viewport(), {}, t.model.index(0, 0)));
    auto* box = qobject_cast<varn::gui::chart::view::selector*>(editor.get());
    ASSERT_NE(box, nullptr);
    box->set_current_series(other.c);
    ASSERT_EQ(box->current_series(), other.c);
    foreign.setModelData(box, &t.model, t.model.index(0, 0));
    EXPECT_EQ(t.model.curve(0), nullptr);
    EXPECT_EQ(t.model.shown(0, 0), "-");
    // An index of another model chooses nothing.
    foreign.setEditorData(box, other.chart.series_model()->index_of(other.a, 0));
    EXPECT_EQ(box->current_series(), nullptr);
    editor.reset();

    box = open_curve_editor(t, 1);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->current_series(), t.ch.b);
    delete t.ch.b;
    EXPECT_EQ(box->current_series(), nullptr);
    t.table.itemDelegateForColumn(0)->setModelData(box, &t.model, t.model.index(1, 0));
    EXPECT_EQ(t.model.curve(1), nullptr);
    EXPECT_EQ(t.model.shown(1, 0), "-");
}

} // namespace
