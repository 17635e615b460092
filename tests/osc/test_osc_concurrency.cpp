#include "osc_fixtures.h"

#include "hw/generator.h"
#include "hw/generator_analog_input.h"

#include <QtCore/QJsonObject>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>

using namespace varn;
using namespace varn::test;

namespace {

void start(hw::generator& gen, int channels, double rate)
{
    gen.set_config(QJsonObject{{QStringLiteral("channels"), channels}});
    gen.set_data_block(0.01);
    ASSERT_TRUE(gen.start(QStringLiteral("g"), rate));
    for (int i = 0; i < channels; ++i) {
        auto* in = qobject_cast<hw::generator_analog_input*>(gen.ai(i));
        ASSERT_NE(in, nullptr);
        in->set_freq(50.0 * (i + 1));
        in->set_ampl(1.0);
    }
}

// The GUI changes the sweep and the prehistory (out of range too) again and
// again while a device delivers on its own thread into a triggered chart:
// every ring is re-sized between two blocks, never during one, every end
// index stays in its ring, and the curves go on showing sweeps.
TEST(osc_concurrency, sweep_and_prehistory_changes_while_a_threaded_device_delivers)
{
    hw::generator gen;
    start(gen, 2, 20000.0);
    gui::osc::chart chart;
    chart.add_ad(gen.ai(0));
    chart.add_ad(gen.ai(1));
    chart.set_triggering(true);
    chart.set_triggering_channel(0);
    chart.set_triggering_prehistory(25);
    std::atomic<int> completed{0};
    QObject::connect(&chart, &gui::osc::chart::acq_completed, &chart, [&] { completed.fetch_add(1); },
                     Qt::DirectConnection);

    // Down to no slot at all (1e-5 s at 20 kHz) and back.
    const double sweeps[] = {0.02, 0.001, 1e-5, 0.05, 0.0005, 0.01, 0.2};
    const double prehistories[] = {0, 150, 50, -20, 100, 99.9, 25};
    for (int i = 0; i < 200; ++i) {
        chart.set_time(sweeps[size_t(i) % std::size(sweeps)]);
        chart.set_triggering_prehistory(prehistories[size_t(i) / 2 % std::size(prehistories)]);
        if (i % 4 != 0)
            continue;
        // Now and then a block between two changes, but mostly changes
        // while blocks come in.
        const int seen = chart.received_blocks();
        ASSERT_TRUE(wait_until([&] { return chart.received_blocks() > seen; }, 20000)) << "deliveries stalled";
    }
    chart.set_time(0.02);
    chart.set_triggering_prehistory(25);
    const int before = completed.load();
    ASSERT_TRUE(wait_until([&] { return completed.load() > before + 2; }, 20000));

    // Single shot: the next completed sweep stops the chart, on its own
    // thread, once.
    QSignalSpy stopped(&chart, &gui::chart::chart::updating_changed);
    chart.set_cyclic(false);
    ASSERT_TRUE(wait_until([&] { return stopped.count() > 0; }, 20000));
    const std::vector<double> shown = picture(chart.series_at(0));
    gen.stop();
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_FALSE(chart.is_updating());
    // 400 samples of a 50 Hz sine of amplitude 1 rising through 0 at 100.
    ASSERT_EQ(shown.size(), 400u);
    EXPECT_GE(shown[100], 0.0);
    EXPECT_LT(shown[99], 0.0);
    EXPECT_NEAR(*std::max_element(shown.begin(), shown.end()), 1.0, 1e-3);
}

} // namespace
