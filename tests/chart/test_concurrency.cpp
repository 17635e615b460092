/*
 * Drives line series from other threads while the GUI thread paints. In one test a worker rewrites
 * every y value on each pass while the viewport repaints synchronously. In the other, threads
 * flood curves with paint requests that must fold into one paint per curve.
 */
#include "fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace {

using chart_test::shown_chart;

// Counts paint calls; the counter is reset and read only on the GUI thread.
struct counting_line : chart::series::xy::line
{
    using line::line;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override
    {
        ++paints;
        line::paint(painter, option, widget);
    }
    int paints = 0;
};

// A worker overwrites every point, one at a time or in blocks, while the
// chart repaints.
void write_while_repainting(bool blocks)
{
    shown_chart chart;
    auto* curve = chart.add_line();
    const int n = 20000;
    std::vector<double> zeros(n, 0.0);
    curve->set_y(zeros.data(), n, 100.0 / n);

    std::atomic<bool> stop{false};
    std::atomic<long> passes{0};
    // Pass p writes sin(i * 0.01 + p * 0.1). In blocks mode the 20000 points go as four blocks of
    // 4096 and one of 3616.
    std::thread worker([&] {
        std::vector<double> block(n);
        for (long pass = 0; !stop.load(); ++pass) {
            for (int i = 0; i < n; ++i)
                block[size_t(i)] = std::sin(i * 0.01 + pass * 0.1);
            if (blocks) {
                for (int first = 0; first < n; first += 4096)
                    curve->set_y(first, block.data() + first, std::min(4096, n - first), false);
            } else {
                for (int i = 0; i < n; ++i)
                    curve->set_y(i, block[size_t(i)], false);
            }
            // This is stored only after a pass has written every point, and stop is tested only
            // between passes. So after join the points hold pass passes - 1.
            passes.store(pass + 1);
        }
    });
    for (int i = 0; i < 200; ++i)
        chart.view.viewport()->repaint();
    stop.store(true);
    worker.join();

    // Every pass ends whole, so the points hold the last pass.
    ASSERT_GT(passes.load(), 0);
    EXPECT_EQ(curve->size(), n);
    // The x step is 100 / 20000 = 0.005, so the last x is 99.995, compared exactly with the same
    // product.
    EXPECT_EQ(curve->at_x(n - 1), (n - 1) * (100.0 / n));
    EXPECT_EQ(curve->at_y(123), std::sin(123 * 0.01 + (passes.load() - 1) * 0.1));
}

TEST(chart_concurrency, worker_writes_points_while_the_chart_repaints)
{
    write_while_repainting(false);
}

TEST(chart_concurrency, worker_writes_blocks_while_the_chart_repaints)
{
    write_while_repainting(true);
}

// Each of 16 curves gets 100 requests from a thread that is joined before the next one starts.
// Once every curve has painted, a further processEvents must bring no second paint. The second
// round checks that folding still works after a paint.
TEST(chart_concurrency, repaint_requests_from_threads_fold_into_one_paint_per_curve)
{
    shown_chart chart;
    std::vector<counting_line*> curves;
    for (int k = 0; k < 16; ++k) {
        curves.push_back(new counting_line(chart.view.axis_x(), chart.view.axis_y(), Qt::red));
        chart.view.add(curves.back());
    }
    // Drains the paints queued by adding the curves, so none of them lands after the counters are
    // reset.
    QCoreApplication::processEvents();
    for (int round = 1; round <= 2; ++round) {
        for (auto* curve : curves) {
            curve->paints = 0;
            std::thread([curve] {
                for (int i = 0; i < 100; ++i)
                    curve->request_paint();
            }).join();
        }
        auto all_painted = [&] {
            return std::all_of(curves.begin(), curves.end(), [](counting_line* c) { return c->paints > 0; });
        };
        ASSERT_TRUE(QTest::qWaitFor(all_painted, 5000)) << "round " << round;
        QCoreApplication::processEvents();
        for (auto* curve : curves)
            EXPECT_EQ(curve->paints, 1) << "round " << round;
    }
}

} // namespace
