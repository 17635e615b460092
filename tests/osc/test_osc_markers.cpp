/*
 * Tests the oscilloscope's periodic markers (combs of equally spaced lines) and range markers
 * (bands with a computed value) on a shown osc_view whose curves are written by hand. The helpers
 * build a comb registered with the chart and its periodic table, pick out its lines, drag a line
 * with the mouse and make a rippled sine. The tests cover the comb's spacing under count, period
 * and position changes, dragging, the menu's two-click placing and table edits. They also cover
 * the values of both kinds and their save and load, fuzzed attributes included. Each marker made
 * with new is deleted by the test that made it.
 */
#include "osc_view.h"

#include "gui/chart/axis_y.h"
#include "gui/chart/marker/line.h"
#include "gui/chart/marker/model/band.h"
#include "gui/chart/marker/model/values.h"
#include "gui/chart/marker/series.h"
#include "gui/chart/model/series.h"
#include "gui/osc/marker/model/periodic.h"
#include "gui/osc/marker/periodic.h"
#include "gui/osc/marker/range.h"
#include "gui/revscope/marker/periodic.h"
#include "gui/revscope/marker/range.h"

#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>

using namespace varn;
using namespace varn::test;
using gui::osc::marker::periodic;

namespace {

// Builds a comb of count lines from start at period spacing, registered with the chart and its
// periodic-marker table; comb(v, 0.1, 0.01, 5) has lines at 0.1, 0.11 … 0.14. The caller deletes
// it.
periodic* comb(osc_view& v, double start, double period, int count, gui::chart::axis_y* axis = nullptr)
{
    // Without an axis the marker goes on the chart's own Y axis.
    auto* m = new periodic(v.chart.marker_series(), axis ? axis : v.chart.own_axis_y(), false);
    v.chart.add_marker(m);
    v.chart.periodic_markers()->add_marker(m);
    m->set_period(period);
    m->set_count(count);
    m->set_pos(start);
    return m;
}

// The comb's lines other than the marker's own, in vector order.
gui::chart::marker::line* line_at(periodic* m, int i)
{
    // Primitives other than lines are skipped; at() throws when i is past the last line.
    std::vector<gui::chart::marker::line*> lines;
    for (auto* p : m->primitives())
        if (auto* l = qobject_cast<gui::chart::marker::line*>(p))
            lines.push_back(l);
    // primitives: the own line first, then the lines the comb added in order.
    return lines.at(size_t(i));
}

void expect_positions(const periodic* m, const std::vector<double>& xs, const char* what)
{
    // Positions compare within 1e-9; an ASSERT here returns only from this helper, so the calling
    // test goes on with its next case.
    const std::vector<double> got = m->positions();
    ASSERT_EQ(got.size(), xs.size()) << what;
    for (size_t i = 0; i < xs.size(); ++i)
        EXPECT_NEAR(got[i], xs[i], 1e-9) << what << ", line " << i;
}

// A band from left to right (both lines start at one x).
void place(gui::osc::marker::range* r, double left, double right)
{
    r->set_pos(left);
    r->set_left(left);
    r->set_right(right);
}

// Drags the line at x to `to` with the mouse; returns where it stands then.
double drag(osc_view& v, gui::chart::marker::line* l, double to)
{
    // Mouse events go to the viewport, whose coordinates px() gives.
    QWidget* port = v.chart.viewport();
    const QPoint from = v.px(l->pos());
    QTest::mousePress(port, Qt::LeftButton, {}, from);
    QTest::mouseMove(port, from + QPoint(from.x() < v.px(to).x() ? 5 : -5, 0));
    QTest::mouseMove(port, v.px(to));
    QTest::mouseRelease(port, Qt::LeftButton, {}, v.px(to));
    // px() rounds to whole pixels, so the line can land up to about a pixel off; two pixels of
    // tolerance cover that.
    EXPECT_NEAR(l->pos(), to, 2 * v.pixel()) << "the drag reached its place";
    return l->pos();
}

std::vector<double> sine(double hz, double amplitude, double offset, int n, double rate)
{
    std::vector<double> ys(size_t(n), 0.0);
    for (int i = 0; i < n; ++i)
        ys[size_t(i)] = offset + amplitude * std::sin(2.0 * std::numbers::pi * hz * i / rate) + 0.05 * std::sin(0.7 * i);
    return ys;
}

} // namespace

TEST(osc_markers, a_comb_keeps_its_spacing_through_count_period_and_position)
{
    osc_view v;
    v.add(std::vector<double>(1000, 0.0));
    const struct
    {
        const char* what;
        std::function<void(periodic*)> op;
        std::vector<double> xs;
    } cases[] = {
        {"count 3 drops the right end lines", [](periodic* m) { m->set_count(3); }, {0.1, 0.11, 0.12}},
        {"count 3 then 6 adds at the right end",
         [](periodic* m) {
             m->set_count(3);
             m->set_count(6);
         },
         {0.1, 0.11, 0.12, 0.13, 0.14, 0.15}},
        {"count below 2 is ignored", [](periodic* m) { m->set_count(1); }, {0.1, 0.11, 0.12, 0.13, 0.14}},
        {"a period re-spreads from the left end", [](periodic* m) { m->set_period(0.02); }, {0.1, 0.12, 0.14, 0.16, 0.18}},
        {"a tiny or non-finite period is ignored",
         [](periodic* m) {
             m->set_period(1e-10);
             m->set_period(std::nan(""));
             m->set_period(INFINITY);
         },
         {0.1, 0.11, 0.12, 0.13, 0.14}},
        {"a position moves the whole comb", [](periodic* m) { m->set_pos(0.5); }, {0.5, 0.51, 0.52, 0.53, 0.54}},
        {"a negative period turns the comb over at its left end",
         [](periodic* m) { m->set_period(-0.01); },
         {0.1, 0.07, 0.08, 0.09, 0.06}},
        {"a huge count is cut", [](periodic* m) { m->set_count(1 << 30); }, {}},
    };
    // Each case starts from a fresh comb at 0.1 with spacing 0.01 and five lines.
    for (const auto& c : cases) {
        periodic* m = comb(v, 0.1, 0.01, 5);
        c.op(m);
        // An empty expectation marks the huge count: only the count is checked, against max_count.
        if (c.xs.empty())
            EXPECT_EQ(m->count(), periodic::max_count) << c.what;
        else
            expect_positions(m, c.xs, c.what);
        delete m;
    }
}

TEST(osc_markers, a_comb_turned_over_keeps_its_own_line_when_it_shrinks)
{
    osc_view v;
    v.add(std::vector<double>(1000, 0.0));
    periodic* m = comb(v, 0.1, 0.01, 4);
    m->set_period(-0.01);
    // With a negative period the own line, listed first, is the comb's right end.
    ASSERT_EQ(m->positions().front(), 0.1) << "the own line is the right end now";
    QPointer<gui::chart::marker::line> own = line_at(m, 0);
    m->set_count(2);
    // Runs pending deferred deletes, so a line the shrink dropped would really be gone and its
    // QPointer null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(own.isNull());
    EXPECT_TRUE(m->primitives().contains(own.data()));
    EXPECT_EQ(m->count(), 2);
    EXPECT_NEAR(m->positions()[0], 0.1, 1e-12);
    // Still whole: it moves, saves and goes.
    m->set_pos(0.3);
    QDomDocument doc;
    QDomElement e = doc.createElement(QStringLiteral("marker"));
    m->save(e);
    EXPECT_EQ(e.attribute(QStringLiteral("count")), QStringLiteral("2"));
    delete m;
}

TEST(osc_markers, dragging_an_inner_line_moves_the_comb_and_an_end_line_spreads_it)
{
    osc_view v;
    v.add(std::vector<double>(1000, 0.0));
    // A range of 0.1 s keeps one pixel small, so the two-pixel tolerances are tight.
    v.chart.axis_x()->set_range(0.08, 0.18, 0, false);

    periodic* m = comb(v, 0.1, 0.01, 4);
    // The third line sits at 0.12; dragging it to about 0.125 shifts every line by the same step,
    // so the comb's position goes from 0.1 to about 0.105.
    const double third = drag(v, line_at(m, 2), 0.125);
    expect_positions(m, {third - 0.02, third - 0.01, third, third + 0.01}, "inner line dragged");
    EXPECT_NEAR(m->pos(), 0.105, 2 * v.pixel());
    delete m;

    m = comb(v, 0.1, 0.01, 4);
    // Dragging the last line from 0.13 to 0.16 keeps the left end at 0.1 and re-spreads the rest:
    // (0.16 − 0.1) / 3 = 0.02, so the inner lines go to 0.12 and 0.14.
    const double last = drag(v, line_at(m, 3), 0.16);
    const double p = (last - 0.1) / 3;
    expect_positions(m, {0.1, 0.1 + p, 0.1 + 2 * p, last}, "end line dragged");
    EXPECT_NEAR(m->positions()[1], 0.12, 2 * v.pixel());
    EXPECT_NEAR(m->positions()[2], 0.14, 2 * v.pixel());
    delete m;
}

TEST(osc_markers, the_menu_entry_places_a_comb_with_two_clicks)
{
    osc_view v;
    v.add(std::vector<double>(1000, 0.0));
    v.chart.axis_x()->set_range(0.0, 0.1, 0, false);

    QAction* entry = nullptr;
    QStringList menu;
    // Collects the texts of the Markers submenu to check its entries and their order.
    for (QAction* a : v.chart.findChildren<QAction*>())
        if (a->menu() && a->text() == QStringLiteral("Markers"))
            for (QAction* b : a->menu()->actions())
                menu << b->text();
    // If several actions carry this text, the last one found is used.
    for (QAction* a : v.chart.findChildren<QAction*>())
        if (a->text() == QStringLiteral("Add periodic marker"))
            entry = a;
    EXPECT_EQ(menu, (QStringList{QStringLiteral("Add marker"), QStringLiteral("Add range marker"),
                                 QStringLiteral("Add periodic marker"), QStringLiteral("Remove marker"),
                                 QStringLiteral("Clear markers")}));
    ASSERT_NE(entry, nullptr);
    // Triggering adds an unfinished comb to the table at once; the pointer and two clicks then
    // place it.
    entry->trigger();
    ASSERT_EQ(v.chart.periodic_markers()->rowCount(), 1);
    auto* m = qobject_cast<periodic*>(v.chart.periodic_markers()->marker(0));
    ASSERT_NE(m, nullptr);

    QWidget* port = v.chart.viewport();
    QTest::mouseMove(port, v.px(0.02));
    const double first = m->positions()[0];
    EXPECT_NEAR(first, 0.02, v.pixel());
    EXPECT_EQ(m->positions()[1], first) << "before the first click both lines follow";
    // The first click fixes the first line; from then on the pointer sets the spacing, here 0.05 −
    // 0.02 = 0.03.
    QTest::mouseClick(port, Qt::LeftButton, {}, v.px(0.02));
    QTest::mouseMove(port, v.px(0.05));
    EXPECT_EQ(m->positions()[0], first);
    EXPECT_NEAR(m->period(), 0.03, 2 * v.pixel());
    EXPECT_FALSE(m->is_complete());
    QTest::mouseClick(port, Qt::LeftButton, {}, v.px(0.05));
    EXPECT_TRUE(m->is_complete());
    QTest::mouseMove(port, v.px(0.08));
    EXPECT_NEAR(m->period(), 0.03, 2 * v.pixel()) << "complete: the pointer no longer moves it";
    EXPECT_EQ(v.chart.chart_markers_model()->count_markers(), 1);
}

TEST(osc_markers, the_table_edits_a_comb_and_refuses_what_is_no_count)
{
    osc_view v;
    v.add(std::vector<double>(1000, 0.0));
    periodic* m = comb(v, 0.1, 0.01, 3);
    auto* table = v.chart.periodic_markers();
    // Column 4 holds the count and column 3 the period.
    const QModelIndex count = table->index(0, 4);
    EXPECT_EQ(table->columnCount(), 8);
    EXPECT_EQ(table->headerData(3, Qt::Horizontal).toString(), QStringLiteral("period"));

    // 4.7 is stored as 4.
    EXPECT_TRUE(table->setData(count, 4.7));
    EXPECT_EQ(m->count(), 4);
    EXPECT_EQ(table->data(count).toInt(), 4);
    // Text, a number beyond int, a negative number, NaN and infinity are all refused and leave the
    // count at 4.
    for (const QVariant& bad : {QVariant(QStringLiteral("many")), QVariant(1e10), QVariant(-1e300), QVariant(std::nan("")),
                                QVariant(INFINITY)})
        EXPECT_FALSE(table->setData(count, bad)) << bad.toString().toStdString();
    EXPECT_EQ(m->count(), 4);
    EXPECT_FALSE(table->setData(table->index(0, 3), std::nan("")));
    EXPECT_FALSE(table->setData(table->index(0, 2), QStringLiteral("x")));
    EXPECT_TRUE(table->setData(table->index(0, 3), 0.02));
    EXPECT_NEAR(table->data(table->index(0, 3)).toDouble(), 0.02, 1e-12);
    EXPECT_TRUE(table->setData(table->index(0, 2), 0.3));
    EXPECT_NEAR(table->data(table->index(0, 2)).toDouble(), 0.3, 1e-12);
    EXPECT_EQ(table->data(table->index(0, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(table->flags(table->index(0, 4)) & Qt::ItemIsEditable);
    // The last of the eight columns is read-only.
    EXPECT_FALSE(table->flags(table->index(0, 7)) & Qt::ItemIsEditable);
    delete m;
    // Deleting the marker also takes its row out of the table.
    EXPECT_EQ(table->rowCount(), 0);
}

TEST(osc_markers, a_periodic_value_is_its_period_on_its_own_axis_only)
{
    osc_view v;
    gui::chart::series* near = v.add(std::vector<double>(1000, 0.0));
    gui::chart::series* far = v.add(std::vector<double>(1000, 0.0));
    v.chart.add_new_axis_y();
    // The second curve moves to a new Y axis, so the comb on the first axis gives its period for
    // the first curve and NaN for the second.
    v.chart.series_model()->move_series(far, v.chart.axis_y_at(1), -1);
    ASSERT_EQ(near->axis_y(), v.chart.axis_y_at(0));
    periodic* m = comb(v, 0.1, 0.01, 3, v.chart.axis_y_at(0));
    EXPECT_NEAR(m->value_at(near), 0.01, 1e-12);
    EXPECT_TRUE(std::isnan(m->value_at(far)));
    delete m;
}

// A band over samples 100 … 300 of a 1000 Hz curve against direct formulas.
TEST(osc_markers, every_range_kind_matches_a_direct_formula_over_the_band)
{
    osc_view v;
    const double rate = 1000.0;
    const std::vector<double> ys = sine(50.0, 2.0, 0.3, 1000, rate);
    gui::chart::series* s = v.add(ys, rate);
    auto* r = new gui::osc::marker::range(v.chart.marker_series(), v.chart.own_axis_y(), false);
    v.chart.add_marker(r);
    place(r, 0.1, 0.3);
    // The end at +301 includes sample 300: the 0.1 … 0.3 s band at 1000 Hz holds 201 samples.
    const std::vector<double> band(ys.begin() + 100, ys.begin() + 301);
    const double n = double(band.size());
    double sum = 0, sum2 = 0, lo = INFINITY, hi = -INFINITY;
    for (double y : band) {
        sum += y;
        sum2 += y * y;
        lo = std::min(lo, y);
        hi = std::max(hi, y);
    }
    const double mean = sum / n;
    double m2 = 0, m4 = 0;
    for (double y : band) {
        m2 += (y - mean) * (y - mean);
        m4 += std::pow(y - mean, 4);
    }
    // Sample variance, divided by n − 1.
    const double variance = m2 / (n - 1);
    // Excess kurtosis from the population moments.
    const double g2 = (m4 / n) / ((m2 / n) * (m2 / n)) - 3.0;
    // Bias-corrected sample excess kurtosis; with n = 201 the outer factor is 200 / (199 · 198).
    const double kurtosis = ((n + 1) * g2 + 6) * (n - 1) / ((n - 2) * (n - 3));
    const struct
    {
        const char* name;
        double expected;
        double tolerance;
    } kinds[] = {
        {"Mean", mean, 1e-9},
        {"RMS", std::sqrt(sum2 / n), 1e-9},
        {"MSD", std::sqrt(variance), 1e-9},
        {"Variance", variance, 1e-9},
        {"Kurtosis", kurtosis, 1e-7},
        {"Min", lo, 0},
        {"Max", hi, 0},
        {"Frequency", 50.0, 0.5},
        {"Period", 0.02, 0.0002},
        {"Offset", (lo + hi) / 2, 1e-12},
        {"Peak", (hi - lo) / 2, 1e-12},
        {"Peak to peak", hi - lo, 1e-12},
    };
    const QStringList names = r->value_types();
    ASSERT_EQ(names.size(), 12);
    // The k-th name must be the k-th kind, and set_type takes that index.
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(names[k], QString::fromLatin1(kinds[k].name));
        r->set_type(k);
        EXPECT_NEAR(r->value_at(s), kinds[k].expected, kinds[k].tolerance) << kinds[k].name;
    }
    // 12 is one past the last kind.
    r->set_type(12);
    EXPECT_EQ(r->value_at(s), 0.0) << "an unknown kind";
    delete r;
}

TEST(osc_markers, a_range_over_few_samples_or_another_axis_has_no_value)
{
    // A sweep of 3 ms holds the three samples at 0, 0.001 and 0.002 s.
    osc_view v(0.003);
    gui::chart::series* s = v.add({1.0, 3.0, 2.0});
    gui::chart::series* other = v.add({1.0, 3.0, 2.0});
    v.chart.add_new_axis_y();
    v.chart.series_model()->move_series(other, v.chart.axis_y_at(1), -1);
    auto* r = new gui::osc::marker::range(v.chart.marker_series(), v.chart.axis_y_at(0), false);
    v.chart.add_marker(r);
    place(r, 0.0, 0.002);
    // The band covers all three samples: the maximum is 3 and the mean is (1 + 3 + 2) / 3 = 2.
    r->set_type(6);
    EXPECT_EQ(r->value_at(s), 3.0) << "Max";
    r->set_type(0);
    EXPECT_EQ(r->value_at(s), 2.0) << "Mean";
    // The other curve is on axis 1, the band on axis 0.
    EXPECT_TRUE(std::isnan(r->value_at(other)));
    // Both edges at 0.001 leave one sample, which gives no value.
    r->set_right(0.001);
    r->set_left(0.001);
    EXPECT_TRUE(std::isnan(r->value_at(s))) << "one sample";
    delete r;
}

TEST(osc_markers, the_chart_saves_and_loads_both_kinds_by_their_type)
{
    QDomDocument doc;
    QDomElement saved = doc.createElement(QStringLiteral("options"));
    {
        osc_view v;
        v.add(std::vector<double>(1000, 0.0));
        periodic* m = comb(v, 0.2, 0.03, 4);
        m->set_label(QStringLiteral("blade pass"));
        auto* r = new gui::osc::marker::range(v.chart.marker_series(), v.chart.own_axis_y(), false);
        v.chart.add_marker(r);
        v.chart.range_markers()->add_marker(r);
        place(r, 0.4, 0.6);
        // Type 7 is Frequency in the list of kinds.
        r->set_type(7);
        v.chart.save(saved);
    }
    QStringList types;
    for (QDomElement e = saved.firstChildElement(QStringLiteral("markers")).firstChildElement(QStringLiteral("marker"));
         !e.isNull(); e = e.nextSiblingElement(QStringLiteral("marker")))
        types << e.attribute(QStringLiteral("type"));
    // Sorted, so the order in which the chart writes its markers does not matter.
    types.sort();
    EXPECT_EQ(types, (QStringList{QStringLiteral("varn::gui::osc::marker::periodic"),
                                  QStringLiteral("varn::gui::osc::marker::range")}));

    osc_view v;
    v.add(std::vector<double>(1000, 0.0));
    // The load must put one marker in each table, recreated from its type attribute.
    v.chart.load(saved);
    ASSERT_EQ(v.chart.periodic_markers()->rowCount(), 1);
    ASSERT_EQ(v.chart.range_markers()->rowCount(), 1);
    EXPECT_EQ(v.chart.chart_markers_model()->count_markers(), 2);
    auto* m = qobject_cast<periodic*>(v.chart.periodic_markers()->marker(0));
    ASSERT_NE(m, nullptr);
    expect_positions(m, {0.2, 0.23, 0.26, 0.29}, "loaded comb");
    EXPECT_EQ(m->label(), QStringLiteral("blade pass"));
    auto* r = qobject_cast<gui::osc::marker::range*>(v.chart.range_markers()->marker(0));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->value_type(), 7);
    EXPECT_NEAR(r->left(), 0.4, 1e-12);
    EXPECT_NEAR(r->right(), 0.6, 1e-12);
}

TEST(osc_markers, a_comb_loads_defaults_for_what_is_missing_or_no_number)
{
    osc_view v;
    v.add(std::vector<double>(1000, 0.0));
    QDomDocument doc;
    const struct
    {
        const char* period;
        const char* count;
        std::vector<double> xs;
    } cases[] = {
        {nullptr, nullptr, {0.3, 0.4}},
        {"0.05", "3", {0.3, 0.35, 0.4}},
        {"inf", "3", {0.3, 0.4, 0.5}},
        {"nan", "99999999999", {0.3, 0.4}},
        {"0.05", "4.9", {0.3, 0.35, 0.4, 0.45}},
        {"zz", "-3", {0.3, 0.4}},
    };
    // Missing or unreadable values fall back to a period of 0.1 and a count of 2; so do an
    // infinite period and a count too large or negative, while 4.9 becomes 4.
    for (const auto& c : cases) {
        QDomElement e = doc.createElement(QStringLiteral("marker"));
        e.setAttribute(QStringLiteral("type"), QStringLiteral("varn::gui::osc::marker::periodic"));
        e.setAttribute(QStringLiteral("pos"), QStringLiteral("0.3"));
        if (c.period)
            e.setAttribute(QStringLiteral("period"), QString::fromLatin1(c.period));
        if (c.count)
            e.setAttribute(QStringLiteral("count"), QString::fromLatin1(c.count));
        // create_marker picks the class from the type attribute; load then reads pos, period and
        // count.
        auto* m = qobject_cast<periodic*>(v.chart.create_marker(e));
        ASSERT_NE(m, nullptr);
        v.chart.add_marker(m);
        m->load(e);
        const std::string what = std::string(c.period ? c.period : "-") + " / " + (c.count ? c.count : "-");
        expect_positions(m, c.xs, what.c_str());
        delete m;
    }

    // Whatever the two attributes say, loading ends in a defined comb.
    const unsigned seed = 3202612;
    std::printf("seed %u\n", seed);
    std::mt19937 gen(seed);
    const char* pieces[] = {"0", "-", "1e308", "nan", "inf", ".", "e", "9", "3", "x", "-1e-12", "2147483648", " "};
    std::uniform_int_distribution<int> pick(0, int(std::size(pieces)) - 1), length(0, 4);
    for (int i = 0; i < 150; ++i) {
        QString period, count;
        // Each attribute joins zero to four pieces, e.g. "-" + "1e308" + "x".
        for (int k = length(gen); k > 0; --k)
            period += QString::fromLatin1(pieces[pick(gen)]);
        for (int k = length(gen); k > 0; --k)
            count += QString::fromLatin1(pieces[pick(gen)]);
        QDomElement e = doc.createElement(QStringLiteral("marker"));
        e.setAttribute(QStringLiteral("period"), period);
        e.setAttribute(QStringLiteral("count"), count);
        // A marker on the stack, never added to the chart.
        periodic m(v.chart.marker_series(), v.chart.own_axis_y(), false);
        m.load(e);
        // Whatever the text, the count stays within 2 … max_count and every position is finite.
        ASSERT_GE(m.count(), 2) << period.toStdString() << " / " << count.toStdString();
        ASSERT_LE(m.count(), periodic::max_count);
        for (double x : m.positions())
            ASSERT_TRUE(std::isfinite(x)) << period.toStdString() << " / " << count.toStdString();
    }
}

TEST(osc_markers, the_revolution_synchronous_classes_save_their_own_names)
{
    osc_view v;
    gui::revscope::marker::periodic p(v.chart.marker_series(), v.chart.own_axis_y(), false);
    gui::revscope::marker::range r(v.chart.marker_series(), v.chart.own_axis_y(), false);
    QDomDocument doc;
    QDomElement pe = doc.createElement(QStringLiteral("marker")), re = doc.createElement(QStringLiteral("marker"));
    p.save(pe);
    r.save(re);
    EXPECT_EQ(pe.attribute(QStringLiteral("type")), QStringLiteral("varn::gui::revscope::marker::periodic"));
    EXPECT_EQ(re.attribute(QStringLiteral("type")), QStringLiteral("varn::gui::revscope::marker::range"));
    EXPECT_EQ(r.value_types().size(), 12);
    // The oscilloscope chart returns null for a revolution-synchronous type.
    EXPECT_EQ(v.chart.create_marker(re), nullptr) << "the oscilloscope makes only its own kinds";
}
