#include "gui/chart/axis_y.h"
#include "gui/config/filter_response_chart.h"
#include "gui/config/filter_response_chart_series.h"

#include "core/analog_data.h"
#include "math/filter_iir.h"

#include "chart/axis_horz.h"

#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace varn::test {
namespace {

using gui::config::filter_response_chart;
using gui::config::filter_response_chart_series;
using math::filter_iir;

// A response chart of a usual size showing one filter channel of a 1 kHz
// source.
struct response_fixture : ::testing::Test
{
    analog_data source{1000.0};
    filter_iir* filter = new filter_iir(&source, false);
    std::unique_ptr<filter_response_chart> chart = std::make_unique<filter_response_chart>();

    void SetUp() override
    {
        chart->resize(800, 400);
        chart->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(chart.get()));
    }
    void TearDown() override { chart.reset(); }

    void lowpass(int order, double frequency)
    {
        filter->set_kind(filter_iir::butterworth);
        filter->set_type(filter_iir::lowpass);
        filter->set_order(order);
        filter->set_frequency(frequency);
    }
    filter_response_chart_series* curve() const
    {
        return chart->series_count() == 1 ? qobject_cast<filter_response_chart_series*>(chart->series_at(0))
                                          : nullptr;
    }
    // The level of the curve at the point nearest to f.
    double level_near(double f) const
    {
        auto* c = curve();
        int best = 0;
        for (int i = 1; i < c->size(); ++i)
            if (std::abs(std::log(c->at_x(i) / f)) < std::abs(std::log(c->at_x(best) / f)))
                best = i;
        return c->at_y(best);
    }
};

TEST_F(response_fixture, log_axis_over_the_band_with_ascending_points_from_1_hz_to_half_the_rate)
{
    lowpass(4, 100.0);
    chart->set_filter(filter);
    auto* c = curve();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(chart->axis_x()->get_scale(), ::chart::axis::logarithmic);
    EXPECT_DOUBLE_EQ(chart->axis_x()->min(), 1.0);
    EXPECT_DOUBLE_EQ(chart->axis_x()->max(), 500.0);
    EXPECT_DOUBLE_EQ(chart->axis_x()->lower_boundary(), 1.0);
    EXPECT_DOUBLE_EQ(chart->axis_x()->upper_boundary(), 500.0);
    // Ten points per pixel of the axis width, plus the two ends.
    ASSERT_GT(c->size(), 10 * 400);
    EXPECT_DOUBLE_EQ(c->front_x(), 1.0);
    EXPECT_DOUBLE_EQ(c->back_x(), 500.0);
    for (int i = 1; i < c->size(); ++i)
        ASSERT_LT(c->at_x(i - 1), c->at_x(i)) << "point " << i;
    // A 4th-order Butterworth lowpass at 100 Hz: flat well below, -3 dB at
    // the corner, 80 dB per decade above.
    EXPECT_NEAR(level_near(10.0), 0.0, 0.05);
    EXPECT_NEAR(level_near(100.0), -3.0, 0.2);
    EXPECT_LT(level_near(300.0), -35.0);
}

TEST_F(response_fixture, curve_sets_the_db_range_and_fits_leave_it_alone)
{
    lowpass(4, 100.0);
    chart->set_filter(filter);
    auto* c = curve();
    ASSERT_NE(c, nullptr);
    const double lo = c->lowest(), hi = c->highest();
    EXPECT_NEAR(hi, 0.0, 0.01);
    EXPECT_LT(lo, -60.0);
    auto* y = chart->axis_y_at(0);
    const double span = hi - lo;
    // 5 % of the span beyond each end, then the axis' few pixels of margin.
    EXPECT_LE(y->min(), lo - 0.05 * span + 1e-9);
    EXPECT_GE(y->min(), lo - 0.15 * span);
    EXPECT_GE(y->max(), hi + 0.05 * span - 1e-9);
    EXPECT_LE(y->max(), hi + 0.15 * span);

    const double y0 = y->min(), y1 = y->max();
    chart->axis_x()->set_range(2.0, 50.0, 0, true);
    chart->fit_all();
    EXPECT_DOUBLE_EQ(y->min(), y0);
    EXPECT_DOUBLE_EQ(y->max(), y1);
    chart->fit_both(y);
    EXPECT_NEAR(y->min(), y0, 1e-9 * span);
    EXPECT_NEAR(y->max(), y1, 1e-9 * span);
    EXPECT_DOUBLE_EQ(chart->axis_x()->max(), 500.0);
}

TEST_F(response_fixture, redesign_and_zoom_recompute_and_a_missing_design_draws_at_minus_100_db)
{
    lowpass(2, 100.0);
    chart->set_filter(filter);
    const double before = level_near(200.0);
    filter->set_order(8);
    EXPECT_LT(level_near(200.0), before - 20.0);

    // Zooming in keeps ten points per pixel over the narrower band.
    chart->axis_x()->set_range(50.0, 150.0, 0, false);
    auto* c = curve();
    int inside = 0;
    for (int i = 0; i < c->size(); ++i)
        inside += c->at_x(i) >= 50.0 && c->at_x(i) <= 150.0;
    EXPECT_GT(inside, 10 * 400);

    filter->set_kind(filter_iir::undef);
    for (int i = 0; i < c->size(); ++i)
        ASSERT_DOUBLE_EQ(c->at_y(i), -100.0) << "point " << i;
}

TEST_F(response_fixture, a_new_filter_replaces_the_curve_and_a_deleted_one_takes_it_along)
{
    lowpass(4, 100.0);
    chart->set_filter(filter);
    analog_data other_source{200.0};
    auto* other = new filter_iir(&other_source, false);
    chart->set_filter(other);
    ASSERT_NE(curve(), nullptr);
    EXPECT_EQ(curve()->ad(), other);
    EXPECT_DOUBLE_EQ(curve()->back_x(), 100.0);
    // A channel so slow that half its rate is below 1 Hz still gets an
    // ascending curve over its band.
    analog_data slow_source{1.0};
    auto* slow = new filter_iir(&slow_source, false);
    chart->set_filter(slow);
    ASSERT_NE(curve(), nullptr);
    EXPECT_DOUBLE_EQ(curve()->front_x(), 0.05);
    EXPECT_DOUBLE_EQ(curve()->back_x(), 0.5);
    EXPECT_DOUBLE_EQ(chart->axis_x()->min(), 0.05);
    EXPECT_DOUBLE_EQ(chart->axis_x()->max(), 0.5);
    for (int i = 1; i < curve()->size(); ++i)
        ASSERT_LT(curve()->at_x(i - 1), curve()->at_x(i)) << "point " << i;
    chart->set_filter(other);
    delete other;
    EXPECT_EQ(chart->series_count(), 0);
    chart->set_filter(nullptr);
    EXPECT_EQ(chart->series_count(), 0);
}

} // namespace
} // namespace varn::test
