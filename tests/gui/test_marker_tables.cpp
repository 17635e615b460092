/*
 * Tests the tables shown with a chart's markers: the values table, which lists each marker's
 * readings per curve; the editor tables for single and band markers, with their open in-cell
 * editors; and the axis-chooser delegate. A screenshot test at the end lays all three tables out
 * under one chart. The values_table fixture puts the table at the bottom of a 600 x 400 parent and
 * records visible_changed. Its tests add markers through add_marker and then call settle, so the
 * table's deferred height pass and any deletions have run before a value is checked. The band test
 * also destroys the chart and checks that each table is left with no model and no bound chart.
 */
#include "marker_fixtures.h"

#include "gui/chart/marker/model/band.h"
#include "gui/chart/marker/view/band.h"
#include "gui/chart/marker/view/delegate/axis.h"
#include "gui/chart/marker/view/single.h"
#include "gui/chart/marker/view/values.h"
#include "gui/chart/model/series.h"
#include "gui/color_box.h"
#include "gui/spec/chart.h"

#include "support/time_limit.h"

#include <QtCore/QDir>
#include <QtGui/QAction>
#include <QtGui/QStandardItemModel>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using varn::gui::chart::marker::single;
using varn::gui::chart::marker::view::values;
using varn::test::add_marker;
using varn::test::shown_scope;
using varn::test::test_band;
using varn::test::wait_until;

// A spectrum chart as the tests need it: curves of no particular kind.
class spec_chart : public varn::gui::spec::chart
{
public:
    using chart::chart;
    // Every curve goes on the x axis and on the y axis added last, index axes_y_count() - 1, so
    // curves added after add_new_axis_y land on the newest axis.
    varn::gui::chart::series* create_series(varn::analog_data* ad) override
    {
        return new varn::gui::chart::series(ad, axis_x(), axis_y_at(axes_y_count() - 1), nullptr);
    }
    using chart::add_marker;
};

// A values table under a chart of two curves, in a parent of a given
// height; the table shows the chart's marker values.
struct values_table : ::testing::Test
{
    shown_scope view{10, {600, 300}};
    // The table's parent; its height of 400 is what the half-height cap in
    // attached_it_is_never_taller_than_half_its_parent is measured against.
    QWidget parent;
    values* table = nullptr;
    // Records visible_changed; last_visible reads its most recent emission.
    std::unique_ptr<QSignalSpy> visible;

    void SetUp() override
    {
        view.add({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, QStringLiteral("a"));
        view.add({9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, QStringLiteral("b"));
        parent.resize(600, 400);
        table = new values(&parent);
        (new QVBoxLayout(&parent))->addWidget(table, 0, Qt::AlignBottom);
        // The spy is made before setModel, so an emission caused by the model's arrival is
        // recorded too.
        visible = std::make_unique<QSignalSpy>(table, &values::visible_changed);
        table->setModel(view.chart.chart_markers_model());
        parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
        // Each test starts only after the window is exposed and the table's first height pass has
        // run.
        settle();
    }

    // The height pass that follows every change of rows and columns, and
    // the deletions asked for.
    void settle()
    {
        // A 20 ms wait lets pending timers fire before settle_events delivers the events they
        // posted.
        QTest::qWait(20);
        varn::test::settle_events();
    }

    // Reads false before any emission; otherwise it returns the argument of the last
    // visible_changed.
    bool last_visible() const { return !visible->isEmpty() && visible->back().at(0).toBool(); }
};

TEST_F(values_table, it_has_no_height_without_a_marker_or_a_visible_curve)
{
    EXPECT_EQ(table->maximumHeight(), 0);
    EXPECT_FALSE(last_visible());

    add_marker(view.chart, 2);
    ASSERT_TRUE(wait_until([&] { return table->maximumHeight() > 0; }));
    EXPECT_TRUE(last_visible());
    ASSERT_FALSE(table->horizontalScrollBar()->isVisible());
    // Expected height with one marker over two curves: the header, two rows of 18 pixels and 2
    // more. This sum holds only while no horizontal scroll bar is shown, which is why that is
    // asserted first.
    const int rows = table->horizontalHeader()->height() + 2 * 18 + 2;
    EXPECT_EQ(table->maximumHeight(), rows);

    // With both curves hidden the marker stays, but there is no visible curve to read, so the
    // height falls back to 0. The later settle lets visible_changed(false) arrive.
    for (int i = 0; i < 2; ++i)
        view.chart.series_at(i)->set_visible(false);
    EXPECT_TRUE(wait_until([&] { return table->maximumHeight() == 0; }));
    settle();
    EXPECT_FALSE(last_visible());
}

TEST_F(values_table, a_marker_s_number_spans_the_rows_of_two_curves_only)
{
    add_marker(view.chart, 2);
    settle();
    // Column 1 holds the marker's number. It spans one row per visible curve: 2 rows here, and 1
    // after curve b is hidden.
    EXPECT_EQ(table->rowSpan(0, 1), 2);
    view.chart.series_at(1)->set_visible(false);
    EXPECT_TRUE(wait_until([&] { return table->model()->rowCount() == 1; }));
    settle();
    EXPECT_EQ(table->rowSpan(0, 1), 1);
}

TEST_F(values_table, a_click_on_a_marker_s_number_header_removes_that_marker)
{
    single* left = add_marker(view.chart, 2);
    // A QPointer turns null when the marker is deleted, which is how its removal is seen.
    QPointer<single> right = add_marker(view.chart, 6);
    settle();
    QHeaderView* header = table->horizontalHeader();
    auto click = [&](int section) {
        // Clicks the centre of the given header section, then settles so that a removal has taken
        // effect.
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        settle();
    };
    // Section 4 is not a number header, so both markers stay. Section 3 is the number of the
    // second marker, so only the marker at 6 goes.
    click(4);
    EXPECT_EQ(view.chart.chart_markers_model()->count_markers(), 2);
    click(3);
    EXPECT_TRUE(right.isNull());
    ASSERT_EQ(view.chart.chart_markers_model()->count_markers(), 1);
    EXPECT_EQ(view.chart.chart_markers_model()->marker(0), left);
}

TEST_F(values_table, minimised_it_keeps_only_its_header_attached_or_detached)
{
    add_marker(view.chart, 2);
    settle();
    const int full = table->maximumHeight();
    ASSERT_GT(full, table->horizontalHeader()->height());
    for (bool detached : {false, true}) {
        // The first pass runs attached and the second detached. Each pass minimises the table to
        // its header height, with the action then offering Maximize, and restoring gives back the
        // full height measured before the loop.
        table->detach_action()->setChecked(detached);
        settle();
        table->set_minimized(true);
        EXPECT_EQ(table->maximumHeight(), table->horizontalHeader()->height()) << detached;
        EXPECT_EQ(table->minimize_action()->text(), QStringLiteral("Maximize"));
        table->set_minimized(false);
        EXPECT_EQ(table->maximumHeight(), full) << detached;
    }
    // Detached the table is as wide as its content.
    EXPECT_EQ(table->minimumWidth(), table->maximumWidth());
    // The loop ends detached, so the action offers the opposite, Attach.
    EXPECT_EQ(table->detach_action()->text(), QStringLiteral("Attach"));
}

TEST_F(values_table, attached_it_is_never_taller_than_half_its_parent)
{
    // Thirty more constant curves give 32 rows of 18 pixels, far above 200. The cap of half the
    // 400-pixel parent therefore applies, and it sets both the minimum and the maximum height.
    for (int i = 0; i < 30; ++i)
        view.add(std::vector<double>(10, double(i)), QStringLiteral("c%1").arg(i));
    add_marker(view.chart, 2);
    settle();
    EXPECT_EQ(table->maximumHeight(), parent.height() / 2);
    EXPECT_EQ(table->minimumHeight(), parent.height() / 2);
}

TEST_F(values_table, it_takes_the_chart_s_colours)
{
    add_marker(view.chart, 2);
    for (bool dark : {true, false}) {
        view.chart.set_theme(dark);
        const QString bg = dark ? QStringLiteral("#000000") : QStringLiteral("#ffffff");
        const QString fg = dark ? QStringLiteral("#ffffff") : QStringLiteral("#000000");
        // Both themes are tried. The style sheet must open with the background colour, and the
        // corner panel gets the same background on its own.
        EXPECT_TRUE(table->styleSheet().startsWith(QStringLiteral("QTableView{background-color: ") + bg))
            << table->styleSheet().toStdString();
        EXPECT_TRUE(table->styleSheet().contains(QStringLiteral("color: ") + fg));
        EXPECT_EQ(table->corner_panel()->styleSheet(), QStringLiteral("background-color: ") + bg + ';');
    }
}

// The editor tables.

QWidget* editor_at(QAbstractItemView& view, int row, int column)
{
    // Returns the persistent editor widget of the cell, or null for a cell that has none.
    return view.indexWidget(view.model()->index(row, column));
}

TEST(gui_marker_tables, single_markers_get_open_editors_that_act_on_their_marker)
{
    shown_scope view(10);
    view.add({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, QStringLiteral("a"));
    varn::gui::chart::marker::view::single table(&view.chart, nullptr);
    // Marker m is given the chart's first y axis; n keeps the default axis that add_marker gives
    // it, which the chooser shows as "all".
    single* m = add_marker(view.chart, 4, view.chart.axis_y_at(0));
    single* n = add_marker(view.chart, 6);
    table.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(table.model(), view.chart.single_markers());
    // Column 5 holds the delete button, kept 30 pixels wide.
    EXPECT_EQ(table.columnWidth(5), 30);
    for (int row = 0; row < 2; ++row) {
        EXPECT_NE(qobject_cast<QComboBox*>(editor_at(table, row, 1)), nullptr) << row;
        EXPECT_NE(qobject_cast<varn::gui::color_box*>(editor_at(table, row, 3)), nullptr) << row;
        EXPECT_NE(qobject_cast<QToolButton*>(editor_at(table, row, 5)), nullptr) << row;
        // Columns 0, 2 and 4 have no open editor.
        for (int column : {0, 2, 4})
            EXPECT_EQ(editor_at(table, row, column), nullptr) << row << " " << column;
    }

    // The axis chooser: the chart's axis by its title, the marker series'
    // axis as "all", both ways.
    auto* chooser = qobject_cast<QComboBox*>(editor_at(table, 0, 1));
    // There are two choices: the chart's single y axis under its title, and "all" for the marker
    // series' axis.
    EXPECT_EQ(chooser->count(), 2);
    EXPECT_EQ(chooser->currentText(), QStringLiteral("Axis Y 1"));
    EXPECT_EQ(qobject_cast<QComboBox*>(editor_at(table, 1, 1))->currentText(), QStringLiteral("all"));
    // Index 1 moves m to the marker series' axis; in n's row, index 0 moves n to the chart's first
    // axis.
    chooser->setCurrentIndex(1);
    EXPECT_EQ(m->axis(), view.chart.marker_series()->axis_y());
    chooser = qobject_cast<QComboBox*>(editor_at(table, 1, 1));
    chooser->setCurrentIndex(0);
    EXPECT_EQ(n->axis(), view.chart.axis_y_at(0));

    qobject_cast<varn::gui::color_box*>(editor_at(table, 0, 3))->set_color(Qt::magenta);
    EXPECT_EQ(m->color(), QColor(Qt::magenta));

    QPointer<single> gone = m;
    // The delete button may remove the marker only later, so the test waits for the QPointer to
    // turn null. The one row left must still have its editors open.
    qobject_cast<QToolButton*>(editor_at(table, 0, 5))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }));
    EXPECT_EQ(table.model()->rowCount(), 1);
    EXPECT_NE(editor_at(table, 0, 1), nullptr);
}

TEST(gui_marker_tables, the_axis_chooser_shows_an_address_it_does_not_know_as_all)
{
    shown_scope view(10);
    shown_scope other(10);
    varn::gui::chart::marker::view::delegate::axis chooser(view.chart.series_model(), view.chart.marker_series(),
                                                           nullptr);
    QWidget parent;
    QStandardItemModel cells(1, 2);
    QStyleOptionViewItem option;
    std::unique_ptr<QWidget> editor(chooser.createEditor(&parent, option, cells.index(0, 1)));
    auto* box = qobject_cast<QComboBox*>(editor.get());
    ASSERT_NE(box, nullptr);
    // Holds the address of an axis that has already been deleted. The delegate must show it as
    // "all", like any other address it cannot find among the chart's axes.
    auto* freed = new varn::gui::chart::axis_y(0, 1);
    const qulonglong freed_address = quintptr(freed);
    delete freed;
    // Only the address of this chart's own axis shows its title. The other chart's axis, the freed
    // address, zero and a fifth number that is no axis all show "all".
    const std::vector<std::pair<qulonglong, QString>> cases{
        {quintptr(view.chart.axis_y_at(0)), QStringLiteral("Axis Y 1")},
        {quintptr(other.chart.axis_y_at(0)), QStringLiteral("all")},
        {freed_address, QStringLiteral("all")},
        {0, QStringLiteral("all")},
        {0xdeadbeefULL, QStringLiteral("all")},
    };
    for (const auto& [address, shown] : cases) {
        // The box is reset to index 0, which is the axis title, before each case, so an "all"
        // result proves that setEditorData moved it.
        box->setCurrentIndex(0);
        // The axis is passed to the delegate as an integer address in the cell's display data.
        cells.setData(cells.index(0, 1), address, Qt::DisplayRole);
        chooser.setEditorData(box, cells.index(0, 1));
        EXPECT_EQ(box->currentText(), shown) << std::hex << address;
    }
}

TEST(gui_marker_tables, band_markers_of_a_spectrum_chart_get_their_editors)
{
    auto chart = std::make_unique<spec_chart>();
    chart->resize(600, 300);
    chart->show();
    varn::gui::chart::marker::view::band table(chart.get(), nullptr);
    ASSERT_EQ(table.model(), chart->band_markers());
    // The band is put in the chart's band model, which the table shows, and in the chart itself.
    auto* m = new test_band(chart->marker_series(), chart->axis_y_at(0), chart->is_dark_theme());
    chart->band_markers()->add_marker(m);
    chart->add_marker(m);
    table.show();
    QCoreApplication::processEvents();
    // Column 8 holds the delete button, kept 30 pixels wide; column 6 holds the colour box.
    EXPECT_EQ(table.columnWidth(8), 30);
    EXPECT_NE(qobject_cast<QComboBox*>(editor_at(table, 0, 1)), nullptr);
    EXPECT_NE(qobject_cast<varn::gui::color_box*>(editor_at(table, 0, 6)), nullptr);
    EXPECT_NE(qobject_cast<QToolButton*>(editor_at(table, 0, 8)), nullptr);
    // Column 5 chooses the band's value type: two entries, the second "peak". Choosing it sets
    // value_type to 1.
    auto* type = qobject_cast<QComboBox*>(editor_at(table, 0, 5));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->count(), 2);
    EXPECT_EQ(type->itemText(1), QStringLiteral("peak"));
    type->setCurrentIndex(1);
    EXPECT_EQ(m->value_type(), 1);

    // The chart goes: the table is left empty and unbound.
    varn::gui::chart::marker::view::single singles(chart.get(), nullptr);
    // Destroying the chart must unbind both tables: no model, no bound chart, no bound model.
    chart.reset();
    for (varn::gui::chart::marker::view::editor* t :
         std::initializer_list<varn::gui::chart::marker::view::editor*>{&table, &singles}) {
        EXPECT_EQ(t->model(), nullptr);
        EXPECT_EQ(t->bound_chart(), nullptr);
        EXPECT_EQ(t->bound_model(), nullptr);
    }
    // A band table built without a chart starts with no model.
    varn::gui::chart::marker::view::band unbound;
    EXPECT_EQ(unbound.model(), nullptr);
}

} // namespace

namespace {

// The editor tables and the values table of one chart, as a view shows
// them; the picture is kept beside the test binary and looked at.
TEST(gui_screenshot, marker_tables_under_a_chart)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* chart = new spec_chart(&window);
    chart->set_theme(false);
    // The chart takes all the stretch, so each table below it gets only its own height.
    layout->addWidget(chart, 1);
    auto* table = new values(&window);
    layout->addWidget(table);
    table->setModel(chart->chart_markers_model());
    auto* singles = new varn::gui::chart::marker::view::single(chart, &window);
    auto* bands = new varn::gui::chart::marker::view::band(chart, &window);
    layout->addWidget(singles);
    layout->addWidget(bands);
    window.resize(900, 800);

    auto curve = [&](std::vector<QPointF> points) {
        // Builds a curve straight from points, with no analog data, on the first y axis, and adds
        // it to the chart.
        auto* s = new varn::gui::chart::series(nullptr, chart->axis_x(), chart->axis_y_at(0), nullptr);
        s->set_data(points.begin(), points.end(), false);
        chart->add_series(s);
        return s;
    };
    std::vector<QPointF> wave, slope;
    // 101 points over x from 0 to 10: a sine wave and a line falling from 1 to -1.
    for (int i = 0; i <= 100; ++i) {
        wave.emplace_back(i / 10.0, std::sin(i / 10.0));
        slope.emplace_back(i / 10.0, 1 - i / 50.0);
    }
    auto* a = curve(wave);
    a->set_name(QStringLiteral("vibration, mm/s"));
    a->set_color(QColor(0xd0, 0x20, 0x20));
    auto* b = curve(slope);
    b->set_name(QStringLiteral("speed"));
    b->set_color(QColor(0x20, 0x60, 0xd0));
    // Two single markers, each put in the single model and the chart before it is moved to x 2 or
    // 7.
    for (double x : {2.0, 7.0}) {
        auto* m = new single(chart->marker_series(), chart->axis_y_at(0), false);
        chart->single_markers()->add_marker(m);
        chart->add_marker(m);
        m->set_pos(x);
    }
    auto* band = new test_band(chart->marker_series(), chart->axis_y_at(0), false);
    chart->band_markers()->add_marker(band);
    chart->add_marker(band);
    band->set_pos(4);
    // The band spans 4 to 6 between the two single markers.
    band->set_left(4);
    band->set_right(6);
    chart->axis_x()->set_range(0, 10, 0, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Waits until the values table has been given a height, then 50 ms more so that it is painted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->height() > 0; }));
    QTest::qWait(50);

    // The grab is converted to RGB32, so the qRed and qGreen reads below see plain 32-bit pixels.
    const QImage image = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString file = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("marker_tables.png"));
    image.save(file);

    // The values table's first row under the chart: the first curve's
    // values in its colour.
    ASSERT_GE(table->geometry().top(), chart->geometry().bottom());
    // The viewport's geometry is relative to the table; shifting it by the table's position gives
    // window coordinates, which match the grabbed image.
    const QRect row = table->viewport()->geometry().translated(table->geometry().topLeft());
    int red = 0;
    // Counts the pixels of the first 18-pixel row that are strongly red and weakly green, like
    // curve a's colour (0xd0, 0x20, 0x20). More than 20 shows that the row's values are drawn in
    // that colour.
    for (int y = row.top(); y < row.top() + 18; ++y)
        for (int x = row.left(); x < row.right(); ++x)
            red += qRed(image.pixel(x, y)) > 150 && qGreen(image.pixel(x, y)) < 120;
    EXPECT_GT(red, 20) << file.toStdString();
}

} // namespace
