/*
 * Tests the chart's marker models: the values model, whose columns pair each single marker's
 * number with its position column and whose rows are the visible curves, the single-marker editor
 * model, and the band model. Markers are added through shared fixtures. The tests check numbering
 * by position, header and data roles, number formatting, rows removed and inserted as curves hide
 * and show, snapping and clamping, refused edits, the axis column, and deletion by the kill
 * button.
 */
#include "marker_fixtures.h"

#include "gui/chart/marker/model/band.h"
#include "gui/color_box.h"

#include "support/time_limit.h"

#include <QtGui/QPixmap>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using varn::gui::chart::marker::model::values;
using varn::gui::chart::marker::single;
using varn::test::add_marker;
using varn::test::shown_scope;
using varn::test::test_band;

// Returns n values 0, step, 2*step, and so on; ramp(4, 0.5) gives 0, 0.5, 1, 1.5.
std::vector<double> ramp(int n, double step)
{
    std::vector<double> ys;
    for (int i = 0; i < n; ++i)
        ys.push_back(step * i);
    return ys;
}

// The cell's display text, or an empty string if the index is invalid.
QString text(const QAbstractItemModel& m, int row, int column)
{
    return m.data(m.index(row, column)).toString();
}

QString header(const QAbstractItemModel& m, int section, Qt::Orientation o = Qt::Horizontal)
{
    return m.headerData(section, o).toString();
}

TEST(gui_marker_models, markers_are_numbered_from_the_left_in_column_pairs)
{
    shown_scope view(10);
    view.add(ramp(10, 0.5), QStringLiteral("a"));
    view.add(ramp(10, 50), QStringLiteral("b"));
    const values& model = *view.chart.chart_markers_model();
    // With curves but no markers there is one column, headed "x", and row 0 of it reads "y".
    EXPECT_EQ(model.columnCount(), 1);
    EXPECT_EQ(header(model, 0), QStringLiteral("x"));
    EXPECT_EQ(text(model, 0, 0), QStringLiteral("y"));

    single* five = add_marker(view.chart, 5);
    single* two = add_marker(view.chart, 2);
    single* eight = add_marker(view.chart, 8);
    two->set_color(Qt::red);
    // Three markers give 1 + 2*3 = 7 columns, and the two curves give two rows.
    ASSERT_EQ(model.columnCount(), 7);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(header(model, 1, Qt::Vertical), QStringLiteral("b"));
    // Numbering follows position from the left (2, 5, 8), whatever order the markers were added
    // in.
    const std::vector<single*> order{two, five, eight};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(model.marker(k), order[size_t(k)]);
        EXPECT_EQ(order[size_t(k)]->idx(), k);
        // Marker k owns columns 2k+1 and 2k+2. The first shows its number k+1 in the marker's
        // colour, under a 12x12 icon and an empty header; the second is headed by its position in
        // 'g' format with 6 digits.
        EXPECT_EQ(header(model, 2 * k + 2), QString::number(order[size_t(k)]->pos(), 'g', 6));
        const auto icon = model.headerData(2 * k + 1, Qt::Horizontal, Qt::DecorationRole).value<QPixmap>();
        EXPECT_FALSE(icon.isNull());
        EXPECT_EQ(icon.size(), QSize(12, 12));
        EXPECT_TRUE(header(model, 2 * k + 1).isEmpty());
        EXPECT_EQ(text(model, 0, 2 * k + 1), QString::number(k + 1));
        EXPECT_EQ(model.data(model.index(0, 2 * k + 1), Qt::ForegroundRole).value<QBrush>().color(),
                  order[size_t(k)]->color());
    }
    // Curve a at x=2 is 0.5*2 = 1, shown as "1.00000"; curve b at x=5 is 50*5 = 250, shown in b's
    // colour and centred.
    EXPECT_EQ(text(model, 0, 2), QStringLiteral("1.00000"));
    EXPECT_EQ(text(model, 1, 4), QStringLiteral("250.000"));
    EXPECT_EQ(model.data(model.index(1, 4), Qt::ForegroundRole).value<QBrush>().color(), view.chart.series_at(1)->color());
    EXPECT_EQ(model.data(model.index(1, 4), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));

    // Moved past its neighbour: the numbers and the columns swap, and the
    // editor table re-sorts.
    auto& editor = *view.chart.single_markers();
    ASSERT_EQ(editor.marker(0), two);
    // Writing 9.0 to editor row 1, column 2 moves marker five from 5 past eight. Their numbers and
    // value columns swap, the headers read 8 and 9, curve b at 9 reads 50*9 = 450, and five
    // becomes editor row 2 with number 3.
    EXPECT_TRUE(editor.setData(editor.index(1, 2), 9.0));
    EXPECT_EQ(five->idx(), 2);
    EXPECT_EQ(eight->idx(), 1);
    EXPECT_EQ(header(model, 4), QStringLiteral("8"));
    EXPECT_EQ(header(model, 6), QStringLiteral("9"));
    EXPECT_EQ(text(model, 1, 6), QStringLiteral("450.000"));
    EXPECT_EQ(editor.marker(1), eight);
    EXPECT_EQ(editor.marker(2), five);
    EXPECT_EQ(editor.data(editor.index(2, 0)).toInt(), 3);

    // Removed: the one on its right takes its number.
    delete two;
    EXPECT_EQ(model.columnCount(), 5);
    EXPECT_EQ(eight->idx(), 0);
    EXPECT_EQ(editor.rowCount(), 2);
}

TEST(gui_marker_models, values_show_with_fewer_decimals_as_they_grow)
{
    // Six significant digits in all: each extra digit before the point costs one decimal, so
    // 500000 shows none. NaN shows as "-".
    const std::pair<double, const char*> cases[] = {
        {0.5, "0.500000"},     {5, "5.00000"},       {50, "50.0000"}, {500, "500.000"},
        {5000, "5000.00"},     {50000, "50000.0"},   {500000, "500000"}, {-0.25, "-0.250000"},
        {std::nan(""), "-"},   {-12.5, "-12.5000"},  {0, "0.000000"},
    };
    for (const auto& [x, shown] : cases)
        EXPECT_EQ(values::get_double_text(x), QString::fromLatin1(shown)) << x;
}

TEST(gui_marker_models, a_hidden_curve_loses_its_row_and_gets_it_back_in_place)
{
    shown_scope view(4);
    for (const char* name : {"a", "b", "c"})
        view.add({1, 2, 3, 4}, QString::fromLatin1(name));
    const values& model = *view.chart.chart_markers_model();
    add_marker(view.chart, 1);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // Hiding curve b removes only row 1, in a single rowsRemoved signal, and c moves up to take
    // its place.
    view.chart.series_at(1)->set_visible(false);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(header(model, 1, Qt::Vertical), QStringLiteral("c"));
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(1).toInt(), 1);
    view.chart.series_at(1)->set_visible(true);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(header(model, 1, Qt::Vertical), QStringLiteral("b"));
    // Shown again, b is reinserted at row 1, and its value at x=1 is the second sample, 2.
    EXPECT_EQ(text(model, 1, 2), QStringLiteral("2.00000"));
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 1);

    // A renamed curve's header is reported.
    QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);
    // Renaming curve c, now at row 2, emits headerDataChanged for vertical section 2.
    view.chart.series_at(2)->set_name(QStringLiteral("z"));
    ASSERT_GE(headers.count(), 1);
    EXPECT_EQ(headers.last().at(0).value<Qt::Orientation>(), Qt::Vertical);
    EXPECT_EQ(headers.last().at(1).toInt(), 2);
    EXPECT_EQ(header(model, 2, Qt::Vertical), QStringLiteral("z"));
}

TEST(gui_marker_models, the_first_curve_shown_makes_markers_snap_and_boundaries_hold_them)
{
    shown_scope view(10);
    single* m = add_marker(view.chart, 2.4);
    single* low = add_marker(view.chart, -3);
    single* high = add_marker(view.chart, 12);
    // The marker at 2.4 keeps its position because there are no samples yet.
    EXPECT_EQ(m->pos(), 2.4) << "no curve: nothing to snap to";
    // Setting the boundaries clamps -3 up to 0 and 12 down to 10, and leaves 2.4 alone.
    view.chart.chart_markers_model()->set_boundaries(0, 10);
    EXPECT_EQ(low->pos(), 0);
    EXPECT_EQ(high->pos(), 10);
    EXPECT_EQ(m->pos(), 2.4);
    // The first curve shown snaps the markers to sample positions: 2.4 becomes 2, and 10 becomes
    // 9, the last of the ten samples.
    view.add(ramp(10, 1));
    EXPECT_EQ(m->pos(), 2);
    EXPECT_EQ(high->pos(), 9);
}

TEST(gui_marker_models, editor_models_refuse_bad_numbers_and_refresh_only_what_changed)
{
    shown_scope view(10);
    view.add(ramp(10, 1));
    single* m = add_marker(view.chart, 4);
    auto& singles = *view.chart.single_markers();
    auto band_model = std::make_unique<varn::gui::chart::marker::model::band>(&view.chart);
    test_band* b = add_marker<test_band>(view.chart, 2);
    b->set_right(6);
    band_model->add_marker(b);

    // Not a number: refused, nothing moves.
    EXPECT_FALSE(singles.setData(singles.index(0, 2), QStringLiteral("abc")));
    EXPECT_EQ(m->pos(), 4);
    for (int column : {2, 3, 4, 5})
        EXPECT_FALSE(band_model->setData(band_model->index(0, column), QStringLiteral("abc"))) << column;
    EXPECT_EQ(b->left(), 2);
    EXPECT_EQ(b->right(), 6);
    EXPECT_EQ(b->value_type(), 0);

    // A colour from the colour box: that one cell.
    varn::gui::color_box box;
    // The colour box is tied to cell (0, 3); a new colour changes the marker and emits a single
    // dataChanged for just that cell.
    singles.connect_color_editor(&box, singles.index(0, 3));
    QSignalSpy changed(&singles, &QAbstractItemModel::dataChanged);
    box.set_color(Qt::magenta);
    EXPECT_EQ(m->color(), QColor(Qt::magenta));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex(), singles.index(0, 3));
    EXPECT_EQ(changed.at(0).at(1).toModelIndex(), singles.index(0, 3));

    // A band's type: the type cell and, through the marker, its positions.
    QSignalSpy band_changed(band_model.get(), &QAbstractItemModel::dataChanged);
    // Changing the band's type in column 5 emits one change for the type cell and one for position
    // columns 2 to 4.
    EXPECT_TRUE(band_model->setData(band_model->index(0, 5), 1));
    EXPECT_EQ(b->value_type(), 1);
    std::set<std::pair<int, int>> spans;
    for (const QList<QVariant>& args : band_changed)
        spans.insert({args.at(0).toModelIndex().column(), args.at(1).toModelIndex().column()});
    EXPECT_EQ(spans, (std::set<std::pair<int, int>>{{2, 4}, {5, 5}}));
    // With type 1, writing 3.0 to column 4 puts the right edge at 5, which is left 2 plus 3.
    EXPECT_TRUE(band_model->setData(band_model->index(0, 4), 3.0));
    EXPECT_EQ(b->right(), 5);

    // Switches.
    EXPECT_TRUE(singles.setData(singles.index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(m->is_visible());
    EXPECT_TRUE(band_model->setData(band_model->index(0, 7), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(b->label_visible());
    EXPECT_EQ(band_model->data(band_model->index(0, 7), Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

TEST(gui_marker_models, the_axis_column_takes_only_the_chart_s_own_axes)
{
    shown_scope view(10);
    view.add(ramp(10, 1));
    view.chart.add_new_axis_y();
    // A second chart provides an axis that belongs to some other chart.
    shown_scope other(10);
    single* m = add_marker(view.chart, 4, view.chart.axis_y_at(0));
    auto& singles = *view.chart.single_markers();
    auto band_model = std::make_unique<varn::gui::chart::marker::model::band>(&view.chart);
    test_band* b = add_marker<test_band>(view.chart, 2, view.chart.axis_y_at(0));
    band_model->add_marker(b);
    // The band model's axis column is not editable.
    EXPECT_FALSE(band_model->flags(band_model->index(0, 1)) & Qt::ItemIsEditable);

    // Encodes an object's address as a qulonglong variant, the same form the axis column's data
    // returns, as the last check in the loop shows.
    auto address = [](const QObject* o) { return QVariant::fromValue(qulonglong(quintptr(o))); };
    QObject stranger;
    const struct
    {
        const char* what;
        QVariant value;
        varn::gui::chart::axis_y* expected;
    } cases[] = {
        {"the second axis", address(view.chart.axis_y_at(1)), view.chart.axis_y_at(1)},
        {"a plain object", address(&stranger), view.chart.axis_y_at(1)},
        {"another chart's axis", address(other.chart.axis_y_at(0)), view.chart.axis_y_at(1)},
        {"a number", QVariant::fromValue(qulonglong(16)), view.chart.axis_y_at(1)},
        {"text", QStringLiteral("axis"), view.chart.axis_y_at(1)},
        {"the hidden axis", address(view.chart.own_axis_y()), view.chart.own_axis_y()},
        {"the first axis", address(view.chart.axis_y_at(0)), view.chart.axis_y_at(0)},
    };
    // Every case returns false from setData, even when the axis changes. The cases run in order:
    // the second axis is taken, the next four values leave it in place, and then the hidden axis
    // and the first axis are each taken in turn.
    for (const auto& c : cases) {
        EXPECT_FALSE(singles.setData(singles.index(0, 1), c.value)) << c.what;
        EXPECT_FALSE(band_model->setData(band_model->index(0, 1), c.value)) << c.what;
        EXPECT_EQ(m->axis(), c.expected) << c.what;
        EXPECT_EQ(b->axis(), c.expected) << c.what;
        EXPECT_EQ(singles.data(singles.index(0, 1)).toULongLong(), qulonglong(quintptr(c.expected))) << c.what;
    }
}

TEST(gui_marker_models, the_kill_button_deletes_the_marker_later_and_its_row_goes)
{
    shown_scope view(10);
    view.add(ramp(10, 1));
    single* m = add_marker(view.chart, 4);
    add_marker(view.chart, 6);
    auto& singles = *view.chart.single_markers();
    QPushButton kill;
    // The button is tied to row 0, column 5, the row of the marker at 4.
    singles.connect_kill_editor(&kill, singles.index(0, 5));
    QPointer<single> alive(m);
    kill.click();
    EXPECT_FALSE(alive.isNull()) << "later, not at once";
    // Each poll forces pending deferred deletes, which a plain event pass does not run, until the
    // marker is gone.
    EXPECT_TRUE(varn::test::wait_until([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return alive.isNull();
    }));
    // The remaining marker, at 6, becomes number 1.
    EXPECT_EQ(singles.rowCount(), 1);
    EXPECT_EQ(view.chart.chart_markers_model()->count_markers(), 1);
    EXPECT_EQ(singles.data(singles.index(0, 0)).toInt(), 1);
}

} // namespace
