#include "gui/chart/update_thread.h"

#include "chart/axis_horz.h"
#include "chart/axis_vert.h"
#include "chart/series/line.h"

#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using varn::gui::chart::update_thread;

struct curve_fixture
{
    explicit curve_fixture(int n)
    {
        std::vector<double> zeros(size_t(n), 0.0);
        line.set_y(zeros.data(), n, 1.0);
    }
    std::vector<double> ys() const
    {
        std::vector<double> out;
        for (int i = 0; i < line.size(); ++i)
            out.push_back(line.at_y(i));
        return out;
    }

    chart::axis_horz x;
    chart::axis_vert y;
    chart::series::xy::line line{&x, &y, Qt::red};
};

TEST(gui_update_thread, a_block_handed_over_during_a_pass_ends_on_the_curve)
{
    // Larger than one piece, so the first pass is still writing when the
    // second block arrives.
    const int n = 3 * update_thread::piece + 17;
    curve_fixture c(n);
    update_thread writer(&c.line);
    std::vector<double> a(static_cast<size_t>(n), 1.0), b(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        b[size_t(i)] = -i;
    writer.set_data(a);
    writer.set_data(b);
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.ys() == b; }, 5000));
    EXPECT_TRUE(writer.is_running());
    writer.stop();
    EXPECT_FALSE(writer.is_running());
}

TEST(gui_update_thread, every_hand_over_is_written_without_a_next_one)
{
    // Each block is the last for a while: it must reach the curve by itself,
    // whenever it comes relative to the end of the worker's previous pass.
    curve_fixture c(64);
    update_thread writer(&c.line);
    std::atomic<int> starts{0};
    QObject::connect(&writer, &QThread::started, [&] { starts.fetch_add(1); });
    std::vector<double> block(64);
    for (int k = 1; k <= 300; ++k) {
        std::fill(block.begin(), block.end(), double(k));
        // From another thread, as a device delivers.
        std::thread([&] { writer.set_data(block); }).join();
        if (k % 7 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(k % 50));
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.line.at_y(63) == double(k); }, 5000)) << "block " << k;
    }
    // The worker stays between blocks: one thread start for the whole run.
    EXPECT_EQ(starts.load(), 1);
}

TEST(gui_update_thread, stop_ends_the_worker_and_a_later_block_starts_it_again)
{
    curve_fixture c(8);
    update_thread writer(&c.line);
    writer.stop(); // never started: returns at once
    // The signals come from the worker: counted there.
    std::atomic<int> written{0}, passes{0};
    QObject::connect(&writer, &update_thread::burst_written, [&] { written.fetch_add(1); });
    QObject::connect(&writer, &update_thread::begin_updating, [&] { passes.fetch_add(1); });
    std::vector<double> one(8, 1.0), two(8, 2.0), three(16, 3.0);
    writer.set_data(one);
    ASSERT_TRUE(QTest::qWaitFor([&] { return written.load() == 1; }, 5000));
    writer.stop();
    EXPECT_TRUE(writer.isFinished());
    writer.set_data(two);
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.line.at_y(7) == 2.0; }, 5000));
    // A block longer than the curve fills its points and no more.
    writer.set_data(three);
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.line.at_y(7) == 3.0; }, 5000));
    EXPECT_EQ(c.line.size(), 8);
    std::vector<double> pending;
    writer.get_data(std::back_inserter(pending));
    EXPECT_EQ(pending, three);
    ASSERT_TRUE(QTest::qWaitFor([&] { return passes.load() == 3; }, 5000));
}

} // namespace
