#include "revpanel_fixtures.h"

#include <QtCore/QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

using namespace revpanel_test;
using varn::test::delivery_thread;
using varn::test::wait_until;

namespace {

// A shaft at 6000 rpm delivered in real time, 10 ms blocks, for 2 s: every
// revolution is announced and reaches the accumulator, the analysis chart is
// drawn on the display timer only, and the order spectrum peaks at order 3.
TEST(revpanel_flow, a_shaft_at_6000_rpm_end_to_end)
{
    panel p;
    p.select(0);
    p.select(1);
    p.synchronize();
    // 8 revolutions per FFT and 32 averages: the whole run stays in the
    // spectrum history, so the revolutions it took can be counted.
    p.choose("revolutions", 8);
    p.choose("averages", 32);
    std::atomic<int> revolutions{0};
    QObject::connect(
        p.w.get(), &widget::revolution_ready, p.w.get(), [&] { revolutions.fetch_add(1); }, Qt::DirectConnection);

    delivery_thread feeder(p.rig.dev(), 100, shaft, std::chrono::milliseconds(10));
    const QString measured = QStringLiteral("shaft1 [V]");
    ASSERT_TRUE(wait_until([&] { return curve_named(*p.w->data_chart(), measured) != nullptr; }, 30000))
        << "no revolution drawn";
    // Drawn from here on: each drawing hands the curve new points once.
    int drawn = 0;
    QObject::connect(curve_named(*p.w->data_chart(), measured), &gui::chart::series::data_changed,
                     [&] { ++drawn; });
    QElapsedTimer elapsed;
    elapsed.start();
    const int announced_before = revolutions.load();
    ASSERT_TRUE(wait_until([&] { return feeder.delivered() >= 200; }, 60000)) << feeder.delivered() << " blocks";
    feeder.stop();
    const qint64 ms = elapsed.elapsed();
    const int announced = revolutions.load() - announced_before;
    ASSERT_TRUE(wait_until([&] { return !test_access::pending(*p.w); }));

    // The first pulse only opens a revolution; each later block closes one.
    EXPECT_EQ(revolutions.load(), feeder.delivered() - 1);
    EXPECT_EQ(test_access::revolutions_taken(*p.w, 1), revolutions.load()) << "the accumulator missed revolutions";
    // The 33 ms timer (coarse: it may fire up to 5 % early) bounds the
    // drawing, whatever the shaft speed; faster revolutions are dropped.
    EXPECT_LE(drawn, ms / 31 + 2) << drawn << " drawings in " << ms << " ms";
    EXPECT_GE(drawn, 5) << "in " << ms << " ms";
    EXPECT_LT(drawn, announced);
    EXPECT_EQ(p.figure("speed"), QStringLiteral("6000.0 rpm"));
    EXPECT_EQ(p.figure("input_samples"), QStringLiteral("100"));

    p.box("mode")->setCurrentIndex(widget::order_spectrum);
    gui::chart::series* spectrum = curve_named(*p.w->data_chart(), measured);
    ASSERT_NE(spectrum, nullptr);
    int peak = 0;
    for (int i = 1; i < spectrum->size(); ++i)
        if (spectrum->at_y(i) > spectrum->at_y(peak))
            peak = i;
    EXPECT_DOUBLE_EQ(spectrum->at_x(peak), 3.0);
    EXPECT_NEAR(spectrum->at_y(peak), 1.0, 0.02) << "the sine's amplitude";
    EXPECT_DOUBLE_EQ(spectrum->at_x(1), 0.125) << "8 revolutions per FFT";
}

// Curve indices are the channels' ids: when a curve goes while revolutions
// flow, the ids after it name other channels, and nothing collected under the
// old ones may reach a later revolution.
TEST(revpanel_flow, removing_a_curve_while_revolutions_flow_mixes_no_channels)
{
    panel p(4);
    for (int i = 0; i < 4; ++i)
        p.select(i);
    p.synchronize();
    std::mutex lock;
    std::vector<revolution_frame> frames;
    QObject::connect(
        p.w.get(), &widget::revolution_ready, p.w.get(),
        [&](const revolution_frame& f) {
            std::lock_guard guard(lock);
            frames.push_back(f);
        },
        Qt::DirectConnection);
    const auto received = [&] {
        std::lock_guard guard(lock);
        return frames.size();
    };

    delivery_thread feeder(p.rig.dev(), 64, shaft);
    ASSERT_TRUE(wait_until([&] { return received() >= 5; }, 30000));
    // Curves 0 … 3 become 0, 1, 2: "shaft3" takes id 2, "shaft2" id 1.
    p.selection()->deselect(p.rig.input(1));
    const size_t mark = received();
    ASSERT_TRUE(wait_until([&] { return received() >= mark + 20; }, 30000));
    feeder.stop();

    // Checked from a copy: the check reads node paths under the device lock,
    // which the delivering thread holds while it takes `lock`.
    std::vector<revolution_frame> got;
    {
        std::lock_guard guard(lock);
        got = frames;
    }
    for (size_t k = mark; k < got.size(); ++k) {
        const revolution_frame& f = got[k];
        ASSERT_EQ(f.channels.size(), 3) << "revolution " << k;
        for (const channel_frame& c : f.channels) {
            ASSERT_TRUE(c.id >= 0 && c.id <= 2) << c.id;
            if (c.id == 0)
                continue;
            const double base = (c.id + 1) * 1e6; // id 1: input 2, id 2: input 3
            EXPECT_EQ(c.path, p.rig.input(size_t(c.id + 1))->path());
            for (qsizetype i = 0; i < c.samples.size(); ++i) {
                ASSERT_TRUE(c.samples[i] >= base && c.samples[i] < base + 1e6)
                    << "revolution " << k << ", id " << c.id << ", sample " << i << ": " << c.samples[i];
                if (i > 0) {
                    ASSERT_EQ(c.samples[i], c.samples[i - 1] + 1) << "revolution " << k << ", id " << c.id;
                }
            }
        }
    }
}

// The panel goes while its device keeps delivering on its own thread, in the
// middle of the revolution flow, two hundred times.
TEST(revpanel_teardown, deleting_the_panel_while_a_device_delivers)
{
    varn::test::device_rig rig(rate, 2);
    rig.dev().set_name(QStringLiteral("shaft"));
    data_model model;
    model.add_device(&rig.dev());
    delivery_thread feeder(rig.dev(), 64, shaft);
    std::atomic<int> revolutions{0};
    for (int round = 0; round < 200; ++round) {
        auto* w = new widget(&model);
        QObject::connect(
            w, &widget::revolution_ready, w, [&] { revolutions.fetch_add(1); }, Qt::DirectConnection);
        auto* selection = qobject_cast<selection_data_model*>(w->findChild<gui::selection_tree*>()->model());
        selection->select(rig.input(0));
        selection->select(rig.input(1));
        rev_chart* c = w->chart();
        c->set_triggering_threshold_maximum(10.0);
        c->set_triggering_threshold(2.5);
        c->set_triggering_channel(0);
        c->set_triggering(true);
        ASSERT_TRUE(feeder.wait_for(1 + round % 5));
        if (round % 10 == 0)
            w->show_pending_revolution();
        delete w;
    }
    feeder.stop();
    EXPECT_GT(revolutions.load(), 0) << "no revolution flowed while panels went";
}

} // namespace
