/*
 * Drives the oscilloscope settings table and the statistic-attribute models through their public
 * faces, as a user and as live devices would. recorded_settings wraps the settings table so every
 * parameter edit is logged and then passed on, and it reads back the table's row labels and cell
 * editors. type_into commits typed text with Return, and choose points a model row at a curve and
 * a statistic type. The settings test toggles triggering, checks that rows appear and go, and
 * checks that each edit lands on the chart. The attrs tests check each statistic over the visible
 * x range, a row whose curve is removed, and values driven by two threaded generators.
 */
#include "osc_view.h"

#include "support/time_limit.h"

#include "gui/chart/model/series.h"
#include "gui/osc/model/attrs.h"
#include "gui/osc/settings.h"
#include "gui/revscope/model/attrs.h"

#include "hw/generator.h"
#include "hw/generator_analog_input.h"

#include <QtCore/QJsonObject>
#include <QtCore/QStringListModel>
#include <QtCore/QThread>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numeric>
#include <thread>

using namespace varn;
using namespace varn::test;

namespace {

// The settings table with every edit it applies recorded.
class recorded_settings : public gui::osc::settings
{
public:
    using settings::settings;

    // Looks in column 1 of the row: the cell widget itself if it is a T, else the first T among
    // its children, such as a checkbox inside a container; null if the cell has no widget.
    template <class T>
    T* editor(int row) const
    {
        QWidget* w = cellWidget(row, 1);
        if (auto* t = qobject_cast<T*>(w))
            return t;
        return w ? w->findChild<T*>() : nullptr;
    }
    // Column 0's text for every row, top to bottom; every row must have an item there, since it is
    // dereferenced unchecked.
    QStringList labels() const
    {
        QStringList out;
        for (int r = 0; r < rowCount(); ++r)
            out << item(r, 0)->text();
        return out;
    }

    // Each name and value sent through set_parameter, in order, so a test can see exactly what the
    // last edit sent.
    std::vector<std::pair<QString, QVariant>> edits;

protected:
    // Records first and then forwards, so the chart still receives every edit the table makes.
    void set_parameter(const QString& name, const QVariant& value) override
    {
        edits.emplace_back(name, value);
        settings::set_parameter(name, value);
    }
};

// Replaces the text key by key and presses Return to commit it; on a null editor the ASSERT leaves
// only this helper, and the test goes on.
void type_into(QLineEdit* edit, const QString& text)
{
    ASSERT_NE(edit, nullptr);
    edit->clear();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Column 0 takes the curve's address as a quint64 and column 1 the statistic type; && skips the
// type if the curve is refused, and true means both were accepted.
bool choose(gui::model::series_attrs& m, int row, const gui::chart::series* s, int type)
{
    return m.setData(m.index(row, 0), QVariant::fromValue(quint64(quintptr(s))))
        && m.setData(m.index(row, 1), type);
}

} // namespace

TEST(osc_settings, rows_follow_triggering_and_edits_reach_the_chart)
{
    gui::osc::chart chart;
    QStringListModel channels({QStringLiteral("drive end"), QStringLiteral("fan end"), QStringLiteral("tacho")});
    recorded_settings t(&chart, &channels, nullptr);
    t.resize(400, 300);
    t.show();
    // With triggering off only the sweep and the triggering switch are shown.
    EXPECT_EQ(t.labels(), (QStringList{QStringLiteral("Sweep"), QStringLiteral("Triggering")}));

    QCheckBox* triggering = t.editor<QCheckBox>(1);
    ASSERT_NE(triggering, nullptr);
    triggering->click();
    // The row count is polled, because the four triggering rows appear after the click rather than
    // within it.
    ASSERT_TRUE(wait_until([&] { return t.rowCount() == 6; }));
    EXPECT_TRUE(chart.is_triggering());
    EXPECT_EQ(t.labels(), (QStringList{QStringLiteral("Sweep"), QStringLiteral("Triggering"), QStringLiteral("Channel"),
                                       QStringLiteral("Threshold"), QStringLiteral("Prehistory, %"),
                                       QStringLiteral("Edge")}));

    // Each edit is applied and then its predicate polled; 200 and 0 show the sweep held to 100 s
    // and 1 ms, and the edge row comes last, so the final edit is Front.
    const struct
    {
        const char* what;
        std::function<void()> edit;
        std::function<bool()> applied;
    } rows[] = {
        {"sweep 200 is held to 100 s", [&] { type_into(t.editor<QLineEdit>(0), QStringLiteral("200")); },
         [&] { return chart.time() == 100.0; }},
        {"sweep 0 is held to 1 ms", [&] { type_into(t.editor<QLineEdit>(0), QStringLiteral("0")); },
         [&] { return chart.time() == 0.001; }},
        {"the channel is the chosen row", [&] { t.editor<QComboBox>(2)->setCurrentIndex(2); },
         [&] { return chart.triggering_channel() == 2; }},
        {"threshold", [&] { type_into(t.editor<QLineEdit>(3), QStringLiteral("-0.5")); },
         [&] { return chart.triggering_threshold() == -0.5; }},
        {"prehistory in percent", [&] { type_into(t.editor<QLineEdit>(4), QStringLiteral("25")); },
         [&] { return chart.triggering_prehistory() == 25.0; }},
        {"Decline", [&] { t.editor<QComboBox>(5)->setCurrentIndex(0); }, [&] { return !chart.triggering_is_front(); }},
        {"Front", [&] { t.editor<QComboBox>(5)->setCurrentIndex(1); }, [&] { return chart.triggering_is_front(); }},
    };
    for (const auto& r : rows) {
        r.edit();
        EXPECT_TRUE(wait_until(r.applied)) << r.what;
    }
    // Front sends triggering_edge with 1.
    ASSERT_FALSE(t.edits.empty());
    EXPECT_EQ(t.edits.back().first, QStringLiteral("triggering_edge"));
    EXPECT_EQ(t.edits.back().second.toInt(), 1) << "Front sends 1";

    // Shown again from the chart, the prehistory with no decimals.
    ASSERT_TRUE(wait_until([&] { return t.editor<QLineEdit>(4) != nullptr; }));
    EXPECT_EQ(t.editor<QLineEdit>(4)->text(), QStringLiteral("25"));
    EXPECT_EQ(t.editor<QComboBox>(2)->currentText(), QStringLiteral("tacho"));
    EXPECT_EQ(t.editor<QComboBox>(5)->currentText(), QStringLiteral("Front"));

    // Looked up afresh rather than reusing the earlier pointer, as the rows have changed since the
    // first click.
    triggering = t.editor<QCheckBox>(1);
    ASSERT_NE(triggering, nullptr);
    triggering->click();
    EXPECT_TRUE(wait_until([&] { return t.rowCount() == 2; }));
    // Turning triggering off keeps the chosen channel index.
    EXPECT_EQ(chart.triggering_channel(), 2) << "the channel stays an index";
}

// A 1000 Hz ramp y = i: the x axis from 0.1 to 0.2 s takes points 100 … 200.
TEST(osc_attrs, the_visible_points_give_each_statistic)
{
    osc_view v;
    std::vector<double> ramp(1000);
    std::iota(ramp.begin(), ramp.end(), 0.0);
    gui::chart::series* s = v.add(ramp);
    v.chart.axis_x()->set_range(0.1, 0.2, 0, false);
    gui::osc::model::attrs m(v.chart.series_model(), nullptr);
    ASSERT_EQ(m.names().size(), 13);
    EXPECT_EQ(m.names()[1], QStringLiteral("Median"));

    // Points 100 to 200 inclusive: n = 101, mean and median 150.
    const std::vector<double> shown(ramp.begin() + 100, ramp.begin() + 201);
    const double n = double(shown.size());
    // squares feeds the root mean square; deviations about 150 feed the sample spread with n − 1.
    double squares = 0, deviations = 0;
    for (double y : shown) {
        squares += y * y;
        deviations += (y - 150.0) * (y - 150.0);
    }
    // Worked values: types 6 and 7 give 100 and 200, type 12 gives their difference 100, and type
    // 11 gives half of it, 50.
    const struct
    {
        int type;
        double expected;
    } rows[] = {
        {0, 150.0}, {1, 150.0}, {2, std::sqrt(squares / n)}, {3, std::sqrt(deviations / (n - 1))},
        {4, deviations / (n - 1)}, {6, 100.0}, {7, 200.0}, {10, 150.0}, {11, 50.0}, {12, 100.0}, {13, 0.0},
    };
    m.add_row();
    for (const auto& r : rows) {
        // The same row is pointed again at the same curve with a new type; the tolerance is 1e-9,
        // scaled by the expected value once it passes 1.
        ASSERT_TRUE(choose(m, 0, s, r.type));
        EXPECT_NEAR(m.value(0), r.expected, 1e-9 * std::max(1.0, std::abs(r.expected))) << "type " << r.type;
    }

    // An x axis reaching past the curve, however far, takes the points
    // that exist.
    ASSERT_TRUE(choose(m, 0, s, 0));
    // Both ranges take all 1000 points, mean (0 + 999) / 2 = 499.5; update_value(0) recomputes
    // after the axis change.
    for (const auto& range : {std::pair{-5.0, 50.0}, std::pair{-1e300, 1e300}}) {
        v.chart.axis_x()->set_range(range.first, range.second, 0, false);
        m.update_value(0);
        EXPECT_NEAR(m.value(0), 499.5, 1e-9) << range.first;
    }
}

TEST(osc_attrs, median_and_max_of_three_and_a_curve_that_goes)
{
    // Three samples of a short sweep; the x range 0 to 0.002 takes all three, so the median of 1,
    // 3, 2 is 2 and the max is 3.
    osc_view v(0.003);
    gui::chart::series* s = v.add({1.0, 3.0, 2.0});
    v.chart.axis_x()->set_range(0.0, 0.002, 0, false);
    gui::revscope::model::attrs m(v.chart.series_model(), nullptr);
    m.add_row();
    ASSERT_TRUE(choose(m, 0, s, 1));
    EXPECT_EQ(m.value(0), 2.0) << "Median";
    ASSERT_TRUE(choose(m, 0, s, 7));
    EXPECT_EQ(m.value(0), 3.0) << "Max";

    // An update asked for from another thread runs on the model's; by then
    // the curve has gone, and the row keeps its last value.
    std::thread([&] { m.update_value(0); }).join();
    v.chart.remove_ad(v.channels.front().get());
    // Runs the pending events, so the update from the other thread and the removal have been
    // handled before the row is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(m.curve(0), nullptr);
    EXPECT_EQ(m.value(0), 3.0);
}

// Two generators on their own threads feed two curves for a few seconds:
// every value is computed and announced on the GUI thread.
TEST(osc_attrs, threaded_devices_update_values_on_the_gui_thread_only)
{
    // Two one-channel generators at 20000 Hz, each delivering blocks of 0.01 s; a gives 50 Hz and
    // b 120 Hz, amplitude 1.
    hw::generator a, b;
    for (hw::generator* g : {&a, &b}) {
        g->set_config(QJsonObject{{QStringLiteral("channels"), 1}});
        g->set_data_block(0.01);
        ASSERT_TRUE(g->start(QStringLiteral("g"), 20000.0));
        auto* in = qobject_cast<hw::generator_analog_input*>(g->ai(0));
        ASSERT_NE(in, nullptr);
        in->set_freq(g == &a ? 50.0 : 120.0);
        in->set_ampl(1.0);
    }
    gui::osc::chart chart;
    chart.set_time(0.1);
    chart.add_ad(a.ai(0));
    chart.add_ad(b.ai(0));
    gui::osc::model::attrs m(chart.series_model(), nullptr);
    m.add_row();
    m.add_row();
    ASSERT_TRUE(choose(m, 0, chart.series_at(0), 8));
    ASSERT_TRUE(choose(m, 1, chart.series_at(1), 8));

    // Atomic because, with a direct connection, the slot runs on whichever thread emits;
    // off_thread counts emissions away from the test's thread.
    std::atomic<int> off_thread{0}, announced{0};
    QThread* gui = QThread::currentThread();
    QObject::connect(
        &m, &QAbstractItemModel::dataChanged, &m,
        [&] {
            announced.fetch_add(1);
            if (QThread::currentThread() != gui)
                off_thread.fetch_add(1);
        },
        Qt::DirectConnection);
    // Within 2 %: 50 ± 1 and 120 ± 2.4.
    const auto close = [](double f, double hz) { return std::abs(f - hz) < 0.02 * hz; };
    EXPECT_TRUE(wait_until([&] { return close(m.value(0), 50.0) && close(m.value(1), 120.0); }, 20000))
        << m.value(0) << " " << m.value(1);
    const int before = announced.load();
    // A predicate that is never true makes this a plain wait for the full timeout.
    wait_until([] { return false; }, 2000);
    a.stop();
    b.stop();
    EXPECT_GT(announced.load(), before) << "the values kept following the curves";
    EXPECT_EQ(off_thread.load(), 0);
}
