/*
 * Stress test: four running generators give sixteen channels, which are added to a thousand charts
 * in turn while blocks keep arriving. Each chart then loses curves, axes and finally itself by one
 * of seven removal roads. deferred_deletes runs pending deleteLater requests at once, so every
 * removal finishes within its round. The test passes if nothing crashes and at least one block
 * arrives per ten rounds.
 */
#include "gui_fixtures.h"

#include "gui/chart/axis_y.h"
#include "gui/chart/model/series.h"

#include "hw/generator.h"

#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <vector>

namespace {

using varn::test::scope_chart;

// What the event loop does with objects whose deletion was asked for.
void deferred_deletes()
{
    // With a null receiver the posted DeferredDelete events of all objects are dispatched now
    // rather than at the next loop turn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Four generators of four channels at 100 kHz deliver into charts whose
// curves, axes and selves the GUI thread takes away by every road meanwhile.
TEST(gui_chart_concurrency, curves_axes_and_charts_go_while_devices_deliver)
{
    std::vector<std::unique_ptr<varn::hw::generator>> generators;
    std::vector<varn::analog_data*> channels;
    for (int g = 0; g < 4; ++g) {
        generators.push_back(std::make_unique<varn::hw::generator>());
        generators.back()->set_config(QJsonObject{{QStringLiteral("channels"), 4}});
        // Blocks of 0.005 s at 100 kHz are 500 samples per channel.
        generators.back()->set_data_block(0.005);
        ASSERT_TRUE(generators.back()->start(QStringLiteral("g%1").arg(g), 100000.0));
        for (int i = 0; i < 4; ++i)
            channels.push_back(generators.back()->varn_device()->ai(size_t(i)));
    }
    std::atomic<long> deliveries{0};
    // A fixed seed makes the choice of curves the same on every run.
    std::mt19937 random(19);
    auto pick = [&](scope_chart& chart) {
        // The max with 1 avoids a modulo by zero once the chart has no curves left.
        return chart.series_at(int(random() % unsigned(std::max(chart.series_count(), 1))));
    };

    // The charts are children of one shown window: they paint into its
    // backing store without a window of their own.
    QWidget host;
    host.resize(320, 240);
    host.show();
    const int rounds = 1000;
    for (int round = 0; round < rounds; ++round) {
        auto* chart = new scope_chart(0, &host);
        // Counts every block the chart receives. The counter is atomic because the test's waits
        // read it while deliveries write it.
        chart->on_block = [&](varn::device*) { deliveries.fetch_add(1); };
        chart->resize(320, 240);
        chart->show();
        for (varn::analog_data* ad : channels)
            chart->add_ad(ad);
        if (round % 10 == 0) {
            // Now and then the round waits for blocks, so that some surely
            // overlap what follows.
            const long seen = deliveries.load();
            ASSERT_TRUE(QTest::qWaitFor([&] { return deliveries.load() > seen; }, 10000));
        }
        QCoreApplication::processEvents();
        chart->viewport()->repaint();

        // One removal road per round, chosen by round modulo 7. The roads are direct delete,
        // remove then delete, removal by channel, deleteLater, moving curves and deleting axes,
        // individual-axes mode, and removing all curves.
        switch (round % 7) {
        case 0:
            for (int k = 0; k < 5; ++k)
                delete pick(*chart);
            break;
        case 1:
            for (int k = 0; k < 5; ++k)
                if (varn::gui::chart::series* s = pick(*chart)) {
                    chart->remove_series(s);
                    delete s;
                }
            break;
        case 2:
            for (int k = 0; k < 5; ++k)
                if (varn::gui::chart::series* s = pick(*chart))
                    chart->remove_ad(s->ad());
            break;
        case 3:
            for (int k = 0; k < 5; ++k)
                if (varn::gui::chart::series* s = pick(*chart))
                    s->deleteLater();
            deferred_deletes();
            break;
        case 4: {
            chart->add_new_axis_y();
            chart->add_new_axis_y();
            for (int k = 0; k < 6; ++k)
                if (varn::gui::chart::series* s = pick(*chart))
                    chart->series_model()->move_series(s, chart->axis_y_at(1 + k % 2), -1);
            delete chart->axis_y_at(1);
            chart->viewport()->repaint();
            delete chart->axis_y_at(0);
            break;
        }
        case 5:
            chart->set_individual_axes_y_mode(true);
            chart->viewport()->repaint();
            delete pick(*chart);
            chart->set_individual_axes_y_mode(false);
            break;
        case 6:
            chart->remove_series();
            break;
        }
        QCoreApplication::processEvents();
        chart->viewport()->repaint();
        // Odd rounds delete the chart directly and even rounds through deleteLater, so both paths
        // run while devices deliver.
        if (round % 2) {
            delete chart;
        } else {
            chart->deleteLater();
            deferred_deletes();
        }
    }
    // The wait on every tenth round ensures at least one new delivery then, hence at least rounds
    // / 10 in all.
    EXPECT_GE(deliveries.load(), rounds / 10);
}

} // namespace
