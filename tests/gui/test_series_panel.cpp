/*
 * Exercises the chart's series panel stack: the series model that lists y axes as top-level rows
 * with their curves as children, the series_filter proxy over it, the series view with its item
 * delegate, and the selector combo box. Every test builds its own panel_chart from a count of
 * curves per axis and optional axis titles, then reads the tree back through tree(), which prints
 * each axis as "title: curves" joined by " | ". Drag and drop goes through the filter's
 * dropMimeData, as the view would call it, with payloads built from object addresses by payload()
 * and address(). The view and combo tests show real widgets and drive the delegate or the popup
 * with synthetic mouse events.
 */
#include "series_panel_fixtures.h"

#include "gui/chart/model/selector.h"
#include "gui/chart/model/series_filter.h"
#include "gui/chart/view/delegate/item.h"
#include "gui/chart/view/selector.h"
#include "gui/chart/view/series.h"

#include "support/time_limit.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

#include <random>

namespace {

using varn::test::address;
using varn::test::axes_mime;
using varn::test::panel_chart;
using varn::test::payload;
using varn::test::series_mime;
using varn::test::tree;
namespace model = varn::gui::chart::model;
namespace view = varn::gui::chart::view;

// Fails the test at the first broken promise of the item model.
struct checked_model
{
    // With the Fatal mode the tester stops the test at the first inconsistency it finds, both at
    // construction and on each later model signal, so any test holding one checks the model's
    // structure alongside its own expectations.
    explicit checked_model(QAbstractItemModel* m)
        : tester(m, QAbstractItemModelTester::FailureReportingMode::Fatal)
    {
    }
    QAbstractItemModelTester tester;
};

// The layout {2, 1} with titles {"A", ""} gives axis A holding c0 and c1 and an untitled second
// axis holding c2, which the model names "Axis Y 2" after its row, 1, plus one.
TEST(gui_series_model, rows_show_axes_and_their_curves_in_colour)
{
    panel_chart p({2, 1}, {"A", ""});
    checked_model check(p.model());
    // The colour is set before any index is read, so c0's foreground role must report it, split
    // into the bytes 0x11, 0x22 and 0x33.
    p.channels[0]->set_color(0x112233);
    model::series& m = *p.model();
    EXPECT_EQ(tree(m), "A: c0 c1 | Axis Y 2: c2");
    EXPECT_EQ(m.parent_chart(), &p.chart);

    // Row 0 under the invisible root is the first axis, and row 0 under that axis is its first
    // curve.
    const QModelIndex a = m.index(0, 0), c0 = m.index(0, 0, a);
    EXPECT_EQ(m.axis_at(a), p.chart.axis_y_at(0));
    EXPECT_EQ(m.series_at(c0), p.curve("c0"));
    EXPECT_EQ(m.axis_at(c0), nullptr);
    EXPECT_EQ(m.series_at(a), nullptr);
    EXPECT_EQ(m.parent(c0), a);
    // at() counts curves flat in chart order, so c0 is 0, c1 is 1 and c2 is 2; positions 3 and -1
    // fall outside and give null, and index_of_ maps c1 back to 1.
    EXPECT_EQ(m.index_of(p.curve("c2")), m.index(0, 0, m.index(1, 0)));
    EXPECT_EQ(m.at(2), p.curve("c2"));
    EXPECT_EQ(m.at(3), nullptr);
    EXPECT_EQ(m.at(-1), nullptr);
    EXPECT_EQ(m.index_of_(p.curve("c1")), 1);

    // Curves: a check box and their own colour; axes: no check box, text in
    // the inverse of the background.
    EXPECT_EQ(c0.data(Qt::CheckStateRole), Qt::Checked);
    EXPECT_EQ(c0.data(Qt::ForegroundRole).value<QColor>(), QColor(0x11, 0x22, 0x33));
    EXPECT_FALSE(a.data(Qt::CheckStateRole).isValid());
    EXPECT_EQ(a.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
    EXPECT_EQ(a.data(Qt::BackgroundRole).value<QBrush>(), QBrush(Qt::white));
    EXPECT_EQ(c0.data(Qt::BackgroundRole).value<QBrush>(), QBrush(Qt::white));
    EXPECT_FALSE(c0.data(Qt::ToolTipRole).isValid());
    EXPECT_FALSE(m.data(QModelIndex()).isValid());
    // The indices taken before the switch read live data: switching to the dark theme inverts the
    // axis row to white text on black.
    p.chart.set_theme(true);
    EXPECT_EQ(a.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(a.data(Qt::BackgroundRole).value<QBrush>(), QBrush(Qt::black));
}

// Layout {1, 2} puts c1 and c2 under axis row 1, so c2 is child row 1 there; unchecking it must
// report the curve row first, then its axis row, each limited to the check-state role.
TEST(gui_series_model, unchecking_hides_the_curve_and_reports_its_row_and_axis_row)
{
    panel_chart p({1, 2});
    model::series& m = *p.model();
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    const QModelIndex axis = m.index(1, 0), c2 = m.index(1, 0, axis);
    ASSERT_TRUE(m.setData(c2, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(p.curve("c2")->isVisible());
    EXPECT_EQ(c2.data(Qt::CheckStateRole), Qt::Unchecked);
    ASSERT_EQ(changed.size(), 2);
    EXPECT_EQ(changed[0][0].toModelIndex(), c2);
    EXPECT_EQ(changed[1][0].toModelIndex(), axis);
    // Argument 2 of dataChanged is the list of roles, after the top-left and bottom-right indices.
    for (const auto& signal : changed)
        EXPECT_EQ(signal[2].value<QList<int>>(), QList<int>{Qt::CheckStateRole});
}

// EditRole on an axis row sets the axis title and on a curve row renames the curve; each accepted
// edit emits content_changed once, hence two.
TEST(gui_series_model, names_are_edited_in_place)
{
    panel_chart p({1}, {"A"});
    model::series& m = *p.model();
    QSignalSpy content(&m, &model::series::content_changed);
    const QModelIndex a = m.index(0, 0), c0 = m.index(0, 0, a);
    EXPECT_TRUE(m.setData(a, "velocity", Qt::EditRole));
    EXPECT_TRUE(m.setData(c0, "bearing 1", Qt::EditRole));
    EXPECT_EQ(p.chart.axis_y_at(0)->title(), "velocity");
    EXPECT_EQ(p.curve("bearing 1"), p.chart.series_at(0));
    EXPECT_EQ(tree(m), "velocity: bearing 1");
    EXPECT_EQ(content.size(), 2);
    // Other roles and kinds change nothing.
    EXPECT_FALSE(m.setData(a, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(m.setData(c0, "x", Qt::ToolTipRole));
    EXPECT_FALSE(m.setData(QModelIndex(), "x", Qt::EditRole));
    EXPECT_EQ(tree(m), "velocity: bearing 1");
}

// Axes are drop targets (curves land on them) but not checkable; curves are checkable but not drop
// targets; the root accepts drops only so axes can be placed between top-level rows.
TEST(gui_series_model, flags_by_kind_and_mode)
{
    panel_chart p({1, 1});
    model::series& m = *p.model();
    const QModelIndex a = m.index(0, 0), c = m.index(0, 0, a);
    const Qt::ItemFlags common = Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled;
    EXPECT_EQ(m.flags(a), common | Qt::ItemIsEditable | Qt::ItemIsDropEnabled);
    EXPECT_EQ(m.flags(c), common | Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
    EXPECT_EQ(m.flags(QModelIndex()), Qt::ItemIsDropEnabled);
    // One curve per axis: curves stay where they are.
    p.chart.set_individual_axes_y_mode(true);
    // c1 is looked up after the switch, so its flags are read for the tree as it stands in the new
    // mode; axis rows stay draggable.
    const QModelIndex c1 = m.index_of(p.curve("c1"));
    EXPECT_FALSE(m.flags(c1) & Qt::ItemIsDragEnabled);
    EXPECT_TRUE(m.flags(c1) & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(m.flags(m.index(0, 0)) & Qt::ItemIsDragEnabled);
}

// Moving the untitled second axis to row 0 emits one rowsMoved; its shown name becomes "Axis Y 1"
// because the number follows the row, while the stored title stays empty.
TEST(gui_series_model, untitled_axis_is_numbered_by_its_row)
{
    panel_chart p({1, 1}, {"A", ""});
    model::series& m = *p.model();
    checked_model check(&m);
    QSignalSpy moved(&m, &QAbstractItemModel::rowsMoved);
    m.move_axis(p.chart.axis_y_at(1), 0);
    EXPECT_EQ(tree(m), "Axis Y 1: c1 | A: c0");
    EXPECT_EQ(moved.size(), 1);
    EXPECT_EQ(p.chart.axis_y_at(0)->title(), "");
}

TEST(gui_series_model, background_follows_the_theme_unless_told_to_keep_it)
{
    panel_chart p({2, 1});
    model::series& m = *p.model();
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    QSignalSpy bgnd(&m, &model::series::bgnd_color_changed);
    // Layout {2, 1}: one dataChanged spans the two axis rows, then one per axis over its curves
    // (rows 0 to 1 under axis 0, row 0 under axis 1), three in all.
    m.set_bgnd_color(Qt::black);
    EXPECT_EQ(m.bgnd_color(), QColor(Qt::black));
    // The top-level rows, then the curves of each axis.
    ASSERT_EQ(changed.size(), 3);
    EXPECT_EQ(changed[0][0].toModelIndex(), m.index(0, 0));
    EXPECT_EQ(changed[0][1].toModelIndex(), m.index(1, 0));
    EXPECT_EQ(changed[1][1].toModelIndex(), m.index(1, 0, m.index(0, 0)));
    EXPECT_EQ(bgnd.size(), 1);

    // With the behaviour turned off the stored colour stays black, yet the repaint signals and
    // bgnd_color_changed are still emitted, so the spy counts reach 3 and 2.
    m.set_bgnd_behaviour(false);
    changed.clear();
    m.set_bgnd_color(Qt::white);
    EXPECT_EQ(m.bgnd_color(), QColor(Qt::black));
    EXPECT_EQ(changed.size(), 3) << "the rows are still told to repaint";
    EXPECT_EQ(bgnd.size(), 2);
}

TEST(gui_series_model, mime_data_carries_curve_and_axis_addresses)
{
    panel_chart p({1, 1});
    model::series& m = *p.model();
    EXPECT_EQ(m.mimeTypes(), QStringList({axes_mime, series_mime}));
    EXPECT_EQ(m.supportedDragActions(), Qt::MoveAction);
    EXPECT_EQ(m.supportedDropActions(), Qt::MoveAction);
    const QModelIndex a1 = m.index(1, 0);
    // The selection mixes a curve of axis 1, axis 1 itself and c0; curves go into the series
    // format in selection order (c1 then c0) and the axis into the axes format on its own.
    std::unique_ptr<QMimeData> data(m.mimeData({m.index(0, 0, a1), a1, m.index_of(p.curve("c0"))}));
    EXPECT_EQ(data->data(series_mime),
              payload(series_mime, {address(p.curve("c1")), address(p.curve("c0"))})->data(series_mime));
    EXPECT_EQ(data->data(axes_mime), payload(axes_mime, {address(p.chart.axis_y_at(1))})->data(axes_mime));
    // A selection of curves alone yields only the series format, with no empty axes entry.
    std::unique_ptr<QMimeData> curves_only(m.mimeData({m.index_of(p.curve("c0"))}));
    EXPECT_EQ(curves_only->formats(), QStringList{series_mime});
}

// Row -1 means a drop onto the parent row itself; a row of 0 or more means between that parent's
// children. Curves may land only on or inside an axis, axes only between top-level rows, and null
// data never.
TEST(gui_series_model, drops_are_accepted_where_they_can_land)
{
    panel_chart p({1, 1});
    model::series& m = *p.model();
    const auto curves = payload(series_mime, {address(p.curve("c0"))});
    const auto axes = payload(axes_mime, {address(p.chart.axis_y_at(0))});
    const QModelIndex a = m.index(1, 0), c = m.index(0, 0, a);
    struct
    {
        const char* name;
        const QMimeData* data;
        int row;
        QModelIndex parent;
        bool can;
    } const cases[] = {
        {"curve onto an axis row", curves.get(), -1, a, true},
        {"curve between curves", curves.get(), 0, a, true},
        {"curve onto a curve", curves.get(), -1, c, false},
        {"curve between axes", curves.get(), 1, {}, false},
        {"axis between axes", axes.get(), 1, {}, true},
        {"axis onto the empty area", axes.get(), -1, {}, false},
        {"axis onto an axis", axes.get(), -1, a, false},
        {"nothing", nullptr, 0, {}, false},
    };
    for (const auto& k : cases)
        EXPECT_EQ(m.canDropMimeData(k.data, Qt::MoveAction, k.row, 0, k.parent), k.can) << k.name;
}

// A drop through the series panel's filter, as the view makes it.
struct dropping
{
    // Three titles let tree strings use A, B and C for up to three axes; the filter shows every
    // row so drop positions match the model's.
    explicit dropping(const std::vector<int>& curves_per_axis)
        : p(curves_per_axis, {"A", "B", "C"})
        , filter(model::series_filter::all)
    {
        filter.setSourceModel(p.model());
    }
    // Onto a row (row -1) the view gives no column either.
    bool drop(const QMimeData& data, int row, const QModelIndex& source_parent)
    {
        // A row of -1 is a drop onto the row, for which the view passes column -1; between rows it
        // passes column 0. The parent is given in model terms and mapped into the filter here.
        return filter.dropMimeData(&data, Qt::MoveAction, row, row < 0 ? -1 : 0,
                                   filter.mapFromSource(source_parent));
    }
    QModelIndex axis(int i) const { return p.model()->index(i, 0); }
    qint64 curve(const char* name) const { return address(p.curve(name)); }

    panel_chart p;
    model::series_filter filter;
    // Declared last so it is built after the filter has its source and destroyed before the filter
    // and chart go.
    checked_model check{&filter};
};

// Each case checks the tree, the chart's own curve order from p.order(), and that each curve's
// axis is its row's parent. Example: {2, 1} with c0 dropped onto B at row -1 appends it after c2,
// giving "B: c2 c0" and chart order "c1 c2 c0".
TEST(gui_series_model, curves_dropped_on_an_axis_move_in_list_axis_and_rows_together)
{
    struct
    {
        const char* name;
        std::vector<int> axes;
        std::vector<const char*> curves;
        int target_axis, row;
        const char* tree;
        const char* order;
    } const cases[] = {
        {"onto the other axis row", {2, 1}, {"c0"}, 1, -1, "A: c1 | B: c2 c0", "c1 c2 c0"},
        {"before the other axis' curve", {2, 1}, {"c0"}, 1, 0, "A: c1 | B: c0 c2", "c1 c0 c2"},
        {"onto an earlier axis", {1, 2}, {"c2"}, 0, -1, "A: c0 c2 | B: c1", "c0 c2 c1"},
        {"just above itself", {2, 1}, {"c0"}, 0, 0, "A: c0 c1 | B: c2", "c0 c1 c2"},
        {"just below itself", {2, 1}, {"c0"}, 0, 1, "A: c0 c1 | B: c2", "c0 c1 c2"},
        {"to the end of its own axis", {2, 1}, {"c0"}, 0, -1, "A: c1 c0 | B: c2", "c1 c0 c2"},
        {"two of different axes onto a third", {1, 1, 1}, {"c0", "c1"}, 2, -1, "A: | B: | C: c2 c0 c1",
         "c2 c0 c1"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        dropping d(k.axes);
        std::vector<qint64> addresses;
        for (const char* c : k.curves)
            addresses.push_back(d.curve(c));
        // A drop at row 0 or 1 within c0's own axis leaves it where it was, while row -1 there
        // moves it to the end of that axis.
        EXPECT_TRUE(d.drop(*payload(series_mime, addresses), k.row, d.axis(k.target_axis)));
        EXPECT_EQ(tree(*d.p.model()), k.tree);
        EXPECT_EQ(d.p.order(), k.order);
        for (const char* c : k.curves)
            EXPECT_EQ(d.p.model()->series_at(d.p.model()->index_of(d.p.curve(c))), d.p.curve(c));
        // Each curve's axis is the axis of its row.
        for (int i = 0; i < d.p.chart.series_count(); ++i) {
            auto* s = d.p.chart.series_at(i);
            // The curve's axis_y() is cast down to the chart's axis_y type, so its row can be
            // looked up and compared with the curve row's parent.
            EXPECT_EQ(d.p.model()->index_of(s).parent(), d.p.model()->index_of(
                                                              qobject_cast<varn::gui::chart::axis_y*>(s->axis_y())));
        }
    }
}

// Rows count insertion slots between the top-level rows, so moving axis 0 to row 3 places it last,
// while row 1 for axis 0 or 1 for axis 1 leaves the order as it is.
TEST(gui_series_model, axes_dropped_between_rows_reorder_the_chart)
{
    struct
    {
        const char* name;
        int axis, row;
        const char* tree;
    } const cases[] = {
        {"right below itself", 0, 1, "A: c0 | B: c1 | C: c2"},
        {"onto its own row", 1, 1, "A: c0 | B: c1 | C: c2"},
        {"below the last", 0, 3, "B: c1 | C: c2 | A: c0"},
        {"to the top", 2, 0, "C: c2 | A: c0 | B: c1"},
        {"between the others", 0, 2, "B: c1 | A: c0 | C: c2"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        dropping d({1, 1, 1});
        QSignalSpy moved(d.p.model(), &QAbstractItemModel::rowsMoved);
        auto* axis = d.p.chart.axis_y_at(k.axis);
        EXPECT_TRUE(d.drop(*payload(axes_mime, {address(axis)}), k.row, {}));
        EXPECT_EQ(tree(*d.p.model()), k.tree);
        // Only a drop that changes the order emits rowsMoved; the unchanged tree "A: c0 | B: c1 |
        // C: c2" expects none.
        EXPECT_EQ(moved.size(), std::string(k.tree) == "A: c0 | B: c1 | C: c2" ? 0 : 1);
        // The chart lays the axes out again, in their new order.
        for (int i = 1; i < d.p.chart.axes_y_count(); ++i)
            EXPECT_LT(d.p.chart.axis_y_at(i - 1)->pos_from(), d.p.chart.axis_y_at(i)->pos_from());
    }
}

// Every case must be swallowed: the drop reports true, yet tree, chart order and
// rowsAboutToBeMoved all show nothing moved.
TEST(gui_series_model, drops_naming_nothing_of_this_chart_change_nothing)
{
    panel_chart other({1});
    // Freed after the chart under test is built, so that no object of it
    // can have been given the same address.
    qint64 freed_curve = 0, freed_axis = 0;
    // Builds a two-axis chart and lets it be destroyed at the end of the lambda, keeping the now
    // dangling addresses of one curve and one axis.
    const auto free_some = [&] {
        panel_chart gone({1, 1});
        freed_curve = address(gone.curve("c0"));
        freed_axis = address(gone.chart.axis_y_at(1));
    };
    struct
    {
        const char* name;
        std::function<std::unique_ptr<QMimeData>(dropping&)> data;
        int row;
        // A value of -1 drops between top-level rows at the root; otherwise it names the top-level
        // axis row to drop onto.
        int axis; // -1: the root
    } const cases[] = {
        {"another chart's curve", [&](dropping&) { return payload(series_mime, {address(other.curve("c0"))}); }, -1,
         1},
        {"a freed curve", [&](dropping&) { return payload(series_mime, {freed_curve}); }, -1, 1},
        {"an axis as a curve", [](dropping& d) { return payload(series_mime, {address(d.p.chart.axis_y_at(0))}); },
         -1, 1},
        {"another chart's axis",
         [&](dropping&) { return payload(axes_mime, {address(other.chart.axis_y_at(0))}); }, 0, -1},
        {"a freed axis", [&](dropping&) { return payload(axes_mime, {freed_axis}); }, 0, -1},
        {"a curve as an axis", [](dropping& d) { return payload(axes_mime, {d.curve("c0")}); }, 0, -1},
        {"null", [](dropping&) { return payload(axes_mime, {0}); }, 0, -1},
        {"truncated after a good address",
         [](dropping& d) {
             auto data = payload(series_mime, {d.curve("c0")});
             // Three extra bytes follow one valid address, fewer than another address needs.
             data->setData(series_mime, data->data(series_mime) + QByteArray("\x01\x02\x03", 3));
             return data;
         },
         -1, 1},
        {"shorter than one address",
         [](dropping&) {
             auto data = std::make_unique<QMimeData>();
             // Three bytes in all, shorter than even one address.
             data->setData(axes_mime, QByteArray("\x00\x00\x01", 3));
             return data;
         },
         0, -1},
        // Axes of a mixed drag never move; its curves only onto an axis.
        {"curves and axes between top-level rows",
         [](dropping& d) {
             auto data = payload(series_mime, {d.curve("c0")});
             // Both formats in one payload, dropped between top-level rows: the axis does not move
             // and the curve cannot land at the root.
             data->setData(axes_mime, payload(axes_mime, {address(d.p.chart.axis_y_at(1))})->data(axes_mime));
             return data;
         },
         0, -1},
        {"another format", [](dropping& d) { return payload("text/plain", {d.curve("c0")}); }, -1, 1},
    };
    // Each case gets a fresh chart, so one case's outcome cannot affect the next.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        dropping d({1, 1});
        // Called only after d is built, so d's objects were allocated while the gone chart still
        // held its memory and cannot share its addresses.
        free_some();
        QSignalSpy moved(d.p.model(), &QAbstractItemModel::rowsAboutToBeMoved);
        const auto data = k.data(d);
        EXPECT_TRUE(d.drop(*data, k.row, k.axis < 0 ? QModelIndex() : d.axis(k.axis)));
        EXPECT_EQ(tree(*d.p.model()), "A: c0 | B: c1");
        EXPECT_EQ(d.p.order(), "c0 c1");
        EXPECT_EQ(moved.size(), 0);
    }
}

// Random payloads, some made of this chart's own addresses: a drop never
// crashes, never loses a curve or an axis, and every curve stays on a listed
// axis with its row.
TEST(gui_series_model, random_payloads_keep_the_tree_whole)
{
    // A fixed seed, printed, makes any failing run repeatable.
    const unsigned seed = 20261215;
    std::printf("seed %u\n", seed);
    std::mt19937 random(seed);
    dropping d({2, 1, 1});
    std::vector<qint64> known;
    for (int i = 0; i < d.p.chart.series_count(); ++i)
        known.push_back(address(d.p.chart.series_at(i)));
    for (int i = 0; i < d.p.chart.axes_y_count(); ++i)
        known.push_back(address(d.p.chart.axis_y_at(i)));
    for (int round = 0; round < 400; ++round) {
        QByteArray bytes;
        const int n = int(random() % 5);
        for (int i = 0; i < n; ++i) {
            // Half the values are live addresses of this chart's curves and axes; the others are
            // random values shifted left by 20 bits.
            const qint64 value = random() % 2 ? known[random() % known.size()] : qint64(random()) << 20;
            bytes += payload(series_mime, {value})->data(series_mime);
        }
        // One round in three chops 0 to 7 bytes off the end, so the payload may stop part way
        // through an address.
        bytes.chop(int(random() % 3 == 0 ? random() % 8 : 0));
        QMimeData data;
        // The format is picked at random, so curve addresses may arrive as axes and axis addresses
        // as curves.
        data.setData(random() % 2 ? series_mime : axes_mime, bytes);
        // -1 targets the root and 0 to 2 one of the three axes; the row drawn next ranges from -1
        // to 3.
        const int axis = int(random() % 4) - 1;
        d.drop(data, int(random() % 5) - 1, axis < 0 ? QModelIndex() : d.axis(axis));
    }
    // Layout {2, 1, 1} gives four curves on three axes; after 400 drops the counts, the sum of
    // child rows and each curve's index must still agree with that.
    EXPECT_EQ(d.p.chart.series_count(), 4);
    EXPECT_EQ(d.p.chart.axes_y_count(), 3);
    int rows = 0;
    for (int a = 0; a < d.p.model()->rowCount(); ++a)
        rows += d.p.model()->rowCount(d.axis(a));
    EXPECT_EQ(rows, 4);
    for (int i = 0; i < d.p.chart.series_count(); ++i)
        EXPECT_TRUE(d.p.model()->index_of(d.p.chart.series_at(i)).isValid());
}

// The visible_only filter removes hidden curves and hidden axes and shows no check boxes; the all
// filter keeps every row, leaving c1 unchecked. Making c1 visible again brings its row back.
TEST(gui_series_filter, visible_only_hides_hidden_rows_and_check_boxes)
{
    panel_chart p({2, 1});
    model::series_filter visible(model::series_filter::visible_only), all(model::series_filter::all);
    visible.setSourceModel(p.model());
    all.setSourceModel(p.model());
    checked_model check_visible(&visible), check_all(&all);
    p.curve("c1")->set_visible(false);
    p.chart.axis_y_at(1)->set_visible(false);
    EXPECT_EQ(tree(visible), "Axis Y 1: c0");
    EXPECT_EQ(tree(all), "Axis Y 1: c0 c1 | Axis Y 2: c2");
    EXPECT_FALSE(visible.index(0, 0, visible.index(0, 0)).data(Qt::CheckStateRole).isValid());
    EXPECT_EQ(all.index(1, 0, all.index(0, 0)).data(Qt::CheckStateRole), Qt::Unchecked);
    p.curve("c1")->set_visible(true);
    EXPECT_EQ(tree(visible), "Axis Y 1: c0 c1");
}

// The series panel over a chart, shown offscreen.
struct panel
{
    panel(const std::vector<int>& curves_per_axis, bool series_closable = false)
        : p(curves_per_axis, {"A", "B"})
        , filter(model::series_filter::all)
        , view(nullptr, series_closable, true)
    {
        filter.setSourceModel(p.model());
        view.setModel(&filter);
        // Expanded so that curve rows have a visual rect for option() and icon().
        view.expandAll();
        view.resize(240, 300);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    QAbstractItemDelegate* delegate() const { return view.itemDelegateForColumn(0); }
    // Tries the object as an axis first, then as a curve, and returns the row as seen through the
    // filter.
    QModelIndex row_of(QObject* o) const
    {
        auto* axis = qobject_cast<varn::gui::chart::axis_y*>(o);
        return filter.mapFromSource(axis ? p.model()->index_of(axis)
                                         : p.model()->index_of(qobject_cast<varn::gui::chart::series*>(o)));
    }
    QStyleOptionViewItem option(const QModelIndex& index) const
    {
        QStyleOptionViewItem o;
        o.initFrom(&view);
        // The rect is in viewport coordinates, as the view would give the delegate.
        o.rect = view.visualRect(index);
        return o;
    }
    // Width the delegate adds to the row for a close icon.
    int extra_width(const QModelIndex& index) const
    {
        QStyledItemDelegate plain;
        // Subtracts a plain QStyledItemDelegate's width for the same row, so any extra space the
        // delegate reserves for an icon remains; the tests expect 16 or 0.
        return delegate()->sizeHint(option(index), index).width() - plain.sizeHint(option(index), index).width();
    }
    bool press(const QModelIndex& index, QPoint at)
    {
        QMouseEvent event(QEvent::MouseButtonPress, at, view.viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        // The press goes straight to the delegate's editorEvent, not through the view, so only the
        // delegate's own hit test decides.
        return delegate()->editorEvent(&event, &filter, option(index), index);
    }
    QRect icon(const QModelIndex& index) const
    {
        return view::delegate::item::icon_rect(option(index).rect, QImage(":/common/close").size());
    }
    // The cell as the delegate paints it.
    QImage paint(const QModelIndex& index) const
    {
        QStyleOptionViewItem o = option(index);
        // Moved to the origin so the image holds only this cell; the magenta fill marks pixels the
        // delegate leaves unpainted.
        o.rect.moveTo(0, 0);
        QImage image(o.rect.size(), QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        delegate()->paint(&painter, o, index);
        return image;
    }

    panel_chart p;
    model::series_filter filter;
    view::series view;
};

// Bounds are inclusive and not clipped to the image, so r must lie inside it.
int count_pixels(const QImage& image, const QRect& r, const std::function<bool(QRgb)>& test)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += test(image.pixel(x, y));
    return n;
}

TEST(gui_series_panel, is_set_up_for_internal_moves)
{
    panel v({1});
    EXPECT_TRUE(v.view.isHeaderHidden());
    EXPECT_EQ(v.view.dragDropMode(), QAbstractItemView::InternalMove);
    EXPECT_EQ(v.view.defaultDropAction(), Qt::MoveAction);
    EXPECT_EQ(v.view.selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(v.view.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(v.view.editTriggers(), QAbstractItemView::SelectedClicked | QAbstractItemView::AnyKeyPressed);
    EXPECT_NE(qobject_cast<view::delegate::item*>(v.delegate()), nullptr);
}

// With a single axis the delegate adds no width and draws nothing dark where the icon would sit,
// and a press there must leave the axis alive.
TEST(gui_series_panel, one_axis_has_no_close_icon)
{
    panel v({2});
    const QModelIndex axis = v.row_of(v.p.chart.axis_y_at(0));
    EXPECT_EQ(v.extra_width(axis), 0);
    const QImage cell = v.paint(axis);
    const QRect icon = v.icon(axis).translated(-v.option(axis).rect.topLeft());
    EXPECT_EQ(count_pixels(cell, icon, [](QRgb p) { return qGray(p) < 100; }), 0);
    auto* only = v.p.chart.axis_y_at(0);
    v.press(axis, v.icon(axis).center());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(v.p.chart.axis_y_at(0), only);
}

TEST(gui_series_panel, close_icon_deletes_the_axis_and_its_curves_go_to_the_neighbour)
{
    panel v({1, 2});
    auto* doomed = v.p.chart.axis_y_at(1);
    const QModelIndex a0 = v.row_of(v.p.chart.axis_y_at(0)), a1 = v.row_of(doomed);
    // With two axes each axis row gets 16 pixels for its close icon; curve rows get none, as this
    // panel was built without closable curves.
    EXPECT_EQ(v.extra_width(a0), 16);
    EXPECT_EQ(v.extra_width(a1), 16);
    EXPECT_EQ(v.extra_width(v.row_of(v.p.curve("c0"))), 0) << "curves not closable here";

    // White icons on the dark theme's black rows, dark ones on white.
    for (bool dark : {true, false}) {
        v.p.chart.set_theme(dark);
        const QImage cell = v.paint(a1);
        const QRect icon = v.icon(a1).translated(-v.option(a1).rect.topLeft());
        const int white = count_pixels(cell, icon, [](QRgb p) { return qGray(p) > 200; });
        const int black = count_pixels(cell, icon, [](QRgb p) { return qGray(p) < 110; });
        // Over 10 pixels in the stroke colour and over 10 in the row's background show a
        // contrasting icon drawn over the row.
        EXPECT_GT(dark ? white : black, 10) << (dark ? "dark" : "light");
        EXPECT_GT(dark ? black : white, 10) << "the row's background around the strokes";
    }

    // A press beside the icon does nothing.
    v.press(a1, v.option(a1).rect.topLeft() + QPoint(3, 3));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(v.p.chart.axes_y_count(), 2);

    QPointer<QObject> watch(doomed);
    v.press(a1, v.icon(a1).center());
    // The axis is still alive right after the press; it goes only once the event loop runs.
    EXPECT_FALSE(watch.isNull()) << "deleted later, not in the event";
    // Deferred deletions run in an event loop, as QTest's wait runs them.
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch.isNull(); }, 10000));
    // The curves of the closed axis, c1 and c2, join the remaining axis after c0, which is now the
    // only axis and so loses its icon.
    EXPECT_EQ(tree(v.filter), "A: c0 c1 c2");
    EXPECT_EQ(v.extra_width(v.filter.index(0, 0)), 0) << "the last axis has none";
}

TEST(gui_series_panel, closable_curves_are_deleted_by_their_icon)
{
    // Built with closable curves, so curve rows get the 16-pixel icon and a press on it removes
    // the curve from both the tree and the chart.
    panel v({2}, true);
    const QModelIndex c1 = v.row_of(v.p.curve("c1"));
    EXPECT_EQ(v.extra_width(c1), 16);
    QPointer<QObject> watch(v.p.curve("c1"));
    v.press(c1, v.icon(c1).center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch.isNull(); }, 10000));
    EXPECT_EQ(tree(v.filter), "A: c0");
    EXPECT_EQ(v.p.order(), "c0");
}

// In the individual axes mode axis rows get no close icon and curve rows lose drag, so curves stay
// on their own axes.
TEST(gui_series_panel, individual_axes_mode_shows_no_close_icon_and_pins_the_curves)
{
    panel v({1, 1});
    v.p.chart.set_individual_axes_y_mode(true);
    ASSERT_EQ(v.p.chart.axes_y_count(), 2);
    for (int i = 0; i < 2; ++i) {
        const QModelIndex axis = v.row_of(v.p.chart.axis_y_at(i));
        EXPECT_EQ(v.extra_width(axis), 0);
        const QModelIndex curve = v.filter.index(0, 0, axis);
        EXPECT_FALSE(v.filter.flags(curve) & Qt::ItemIsDragEnabled);
    }
}

TEST(gui_series_panel, width_follows_the_widest_row)
{
    panel v({1});
    // resize_to_content pins minimum and maximum width to the widest shown row.
    v.view.resize_to_content();
    const int narrow = v.view.minimumWidth();
    EXPECT_EQ(v.view.maximumWidth(), narrow);
    v.p.curve("c0")->set_name("a much longer name of a curve");
    v.view.resize_to_content();
    EXPECT_GT(v.view.minimumWidth(), narrow + 50);
    EXPECT_EQ(v.view.maximumWidth(), v.view.minimumWidth());
    // Collapsing measures the rows still shown, once the tree is laid out.
    const QModelIndex axis = v.filter.index(0, 0);
    v.view.collapse(axis);
    EXPECT_FALSE(v.view.isExpanded(axis));
    // Collapsing hides the long curve row, and the width is measured again once the tree has been
    // laid out, so the test waits rather than reading it at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return v.view.minimumWidth() < narrow + 50; }, 5000));
    v.view.expand(axis);
    EXPECT_TRUE(QTest::qWaitFor([&] { return v.view.minimumWidth() > narrow + 50; }, 5000));
}

// The chooser: a combo box over a chart's curves, driven through its popup.
struct chooser
{
    chooser()
        : p({1, 2}, {"A", "B"})
        , combo((marks.setSourceModel(p.model()), &marks), nullptr)
    {
        combo.resize(200, 24);
        combo.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&combo));
    }
    QTreeView* popup() const { return combo.popup_view(); }
    QModelIndex curve_row(const char* name) const
    {
        return marks.mapFromSource(p.model()->index_of(p.curve(name)));
    }
    void open()
    {
        combo.showPopup();
        // showPopup does not make the popup visible at once, so the test waits for it.
        EXPECT_TRUE(varn::test::wait_until([&] { return popup()->isVisible(); }));
    }
    void click(const QModelIndex& index)
    {
        // Press and release at the row's centre in the popup viewport, as a user click.
        const QPoint at = popup()->visualRect(index).center();
        QTest::mousePress(popup()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(popup()->viewport(), Qt::LeftButton, {}, at);
    }

    panel_chart p;
    model::selector marks;
    view::selector combo;
};

// Axis rows have no flags, so clicking one leaves the popup open; curve rows are selectable and
// enabled only.
TEST(gui_series_selector, axis_rows_keep_the_popup_open_and_a_curve_is_chosen)
{
    chooser c;
    EXPECT_EQ(c.combo.current_series(), nullptr);
    c.open();
    const QModelIndex axis = c.marks.index(1, 0);
    EXPECT_EQ(c.marks.flags(axis), Qt::NoItemFlags);
    EXPECT_EQ(c.marks.flags(c.curve_row("c2")), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    // The popup's own handling of the click asks to close it: it stays.
    c.click(axis);
    EXPECT_TRUE(c.popup()->isVisible());

    const QModelIndex c2 = c.curve_row("c2");
    // A release too soon after the opening is taken for the opening click.
    EXPECT_TRUE(varn::test::wait_until(
        [&] {
            // The click is repeated until the popup closes, since a release too soon after opening
            // is ignored.
            c.click(c2);
            return !c.popup()->isVisible();
        },
        5000));
    EXPECT_EQ(c.combo.currentText(), "c2");
    EXPECT_EQ(c.combo.current_series(), c.p.curve("c2"));
    EXPECT_FALSE(c2.data(Qt::BackgroundRole).isValid() && c.popup()->isVisible());

    // Grey at the next opening, on that row only; no check boxes, black text.
    c.open();
    // At the next opening the chosen row alone has a grey background of 196 on each channel; the
    // popup shows no check boxes and uses black text, unlike the series model.
    EXPECT_EQ(c2.data(Qt::BackgroundRole).value<QColor>(), QColor(196, 196, 196));
    EXPECT_FALSE(c.curve_row("c1").data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(c2.data(Qt::CheckStateRole).isValid());
    EXPECT_EQ(c2.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
    EXPECT_EQ(c2.data().toString(), "c2");
    c.combo.hidePopup();
    EXPECT_FALSE(c.popup()->isVisible());
    EXPECT_EQ(c.combo.current_series(), c.p.curve("c2"));
}

TEST(gui_series_selector, set_current_series_chooses_its_row)
{
    chooser c;
    // Choosing by object sets the text and marks the row grey without renaming the curve; passing
    // null clears the choice.
    c.combo.set_current_series(c.p.curve("c1"));
    EXPECT_EQ(c.combo.current_series(), c.p.curve("c1"));
    EXPECT_EQ(c.combo.currentText(), "c1");
    EXPECT_EQ(c.curve_row("c1").data(Qt::BackgroundRole).value<QColor>(), QColor(196, 196, 196));
    EXPECT_EQ(c.p.curve("c1")->name(), "c1") << "marking a row edits nothing";
    c.combo.set_current_series(nullptr);
    EXPECT_EQ(c.combo.current_series(), nullptr);
}

} // namespace
