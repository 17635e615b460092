// Processing objects built, changed and destroyed on one thread while blocks
// flow on another, as the GUI and a running device do. Run under the thread
// and address sanitizers.
#include "core/make_child.h"
#include "math/instant/delta_phase.h"
#include "math/instant/freq.h"
#include "math/instant/peak_to_peak.h"
#include "math/instant/rms.h"
#include "math/instant/sum.h"
#include "math/instant/thd.h"
#include "math/intg.h"
#include "math/moving/avg.h"
#include "math/moving/freq.h"
#include "math/moving/median.h"
#include "math/moving/peak.h"
#include "math/moving/thd.h"
#include "math/moving/thresh.h"
#include "support/device_rig.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using namespace varn;
using varn::test::delivery_thread;
using varn::test::device_rig;
namespace instant = varn::math::instant;
namespace moving = varn::math::moving;

// A block arriving while a measurement is being destroyed must not reach the
// half-destroyed object, nor one that is still being built.
TEST(processing_concurrency, measurements_come_and_go_while_blocks_flow)
{
    // Two channels run at 1000 Hz, and delivery_thread pushes their blocks from a thread of its
    // own while this thread builds, changes and destroys objects.
    device_rig rig(1000.0, 2);
    delivery_thread delivery(rig.dev());
    const QJsonObject config{{QStringLiteral("time"), 0.01}, {QStringLiteral("avg"), 4}};
    std::atomic<int> results{0};
    // Rounds alternate between the two channels, and the unique_ptrs destroy the three
    // measurements at the end of each round while delivery is still running.
    for (int round = 0; round < 100; ++round) {
        auto in = rig.input(size_t(round % 2));
        std::unique_ptr<instant::value> a(make_child<instant::rms>(in, config));
        std::unique_ptr<instant::value> b(make_child<instant::peak_to_peak>(in, config));
        std::unique_ptr<instant::value> c(make_child<instant::sum>(in, config));
        // Qt's own bookkeeping of a new connection is invisible to the thread
        // sanitizer; connecting under the channel lock keeps it quiet.
        in->lock_device(QString());
        QObject::connect(a.get(), &instant::value::changed, [&](double) { results.fetch_add(1); });
        in->unlock_device(QString());
        // Waiting for a delivered block between steps makes each creation, change and destruction
        // overlap live delivery.
        ASSERT_TRUE(delivery.wait_for(1));
        // Averaging times cycle through 20 to 24 ms.
        a->set_time(0.02 + 0.001 * (round % 5));
        // The measurement is stopped and restarted with 0.001 while blocks arrive, and start must
        // report success.
        b->stop();
        EXPECT_TRUE(b->start(0.001));
        (void)c->values();
        (void)c->avg_value();
        (void)c->data();
        ASSERT_TRUE(delivery.wait_for(1));
    }
    // The counter is atomic because the changed handler may run on the delivery thread while this
    // thread reads the count.
    EXPECT_GT(results.load(), 0);
}

TEST(processing_concurrency, measurement_outlives_its_source)
{
    device_rig rig(1000.0, 2);
    delivery_thread delivery(rig.dev());
    auto in = rig.input(0);
    std::unique_ptr<instant::value> m(make_child<instant::rms>(in, QJsonObject{{QStringLiteral("time"), 0.01}}));
    ASSERT_TRUE(delivery.wait_for(2));
    // The source is deleted while the measurement still refers to it. Afterwards dt() reads 0,
    // set_time is still accepted, and the measurement is destroyed while delivery continues.
    delete in;
    ASSERT_TRUE(delivery.wait_for(2));
    EXPECT_EQ(m->dt(), 0.0);
    m->set_time(0.5);
    m.reset();
    ASSERT_TRUE(delivery.wait_for(1));
}

TEST(processing_concurrency, derived_channels_come_change_and_go_while_blocks_flow)
{
    device_rig rig(1000.0, 2);
    delivery_thread delivery(rig.dev());
    for (int round = 0; round < 50; ++round) {
        auto in = rig.input(size_t(round % 2));
        // The median is built on the moving average, so one derived channel feeds another.
        auto mean = make_child<moving::avg>(in, false);
        auto med = make_child<moving::median>(mean, round % 2 == 0);
        auto pk = make_child<moving::peak>(in, true);
        auto integrator = make_child<math::intg>(in, false);
        ASSERT_TRUE(delivery.wait_for(1));
        // Windows of 5, 10 or 15 ms and 1 to 4 integrator taps change from round to round.
        mean->set_time(0.005 * (1 + round % 3));
        med->reset();
        EXPECT_TRUE(pk->set_parameter(QStringLiteral("window"), 0.05));
        integrator->set_taps(1 + round % 4);
        ASSERT_TRUE(delivery.wait_for(1));
        // The average, peak and integrator are deleted while blocks still flow.
        delete mean;
        delete pk;
        delete integrator;
    }
}

// The measurements that own hidden filters or other measurements: built,
// retuned, restarted and destroyed while both channels deliver.
TEST(processing_concurrency, phase_and_distortion_measurements_while_blocks_flow)
{
    device_rig rig(1000.0, 2);
    delivery_thread delivery(rig.dev());
    const QJsonObject config{{QStringLiteral("time"), 0.01}};
    for (int round = 0; round < 40; ++round) {
        auto first = rig.input(0);
        auto second = rig.input(1);
        // The phase measurement spans both channels, the frequency uses the second channel and the
        // distortion uses the first with order 2.
        std::unique_ptr<instant::value> phase(make_child<instant::delta_phase>(first, second, config));
        std::unique_ptr<instant::freq> f(make_child<instant::freq>(second, config));
        std::unique_ptr<instant::value> distortion(
            make_child<instant::thd>(first, QJsonObject{{QStringLiteral("time"), 0.02}, {QStringLiteral("order"), 2}}));
        ASSERT_TRUE(delivery.wait_for(1));
        phase->set_time(0.02 + 0.01 * (round % 3));
        // The level alternates between a fixed 10 and infinity from round to round.
        f->set_dc(round % 2 ? 10.0 : std::numeric_limits<double>::infinity());
        (void)f->fronts();
        (void)f->periods();
        distortion->stop();
        // The distortion measurement is restarted and then given a new time, all while blocks
        // flow.
        EXPECT_TRUE(distortion->start(0.001));
        distortion->set_time(0.03);
        ASSERT_TRUE(delivery.wait_for(1));
    }
    // The first channel goes first, with the filters and the partner's
    // source: the measurements forget them and are deleted safely later.
    auto first = rig.input(0);
    std::unique_ptr<instant::value> phase(make_child<instant::delta_phase>(first, rig.input(1), config));
    std::unique_ptr<instant::value> distortion(make_child<instant::thd>(first, config));
    ASSERT_TRUE(delivery.wait_for(2));
    // Only the first channel is deleted, and the second keeps delivering.
    delete first;
    ASSERT_TRUE(delivery.wait_for(2));
    // Setters still run on measurements whose first source is gone.
    phase->set_time(0.05);
    distortion->set_time(0.05);
    phase.reset();
    distortion.reset();
    // A further delivered block after both destructions shows that delivery carries on.
    ASSERT_TRUE(delivery.wait_for(1));
}

TEST(processing_concurrency, shape_and_distortion_channels_while_blocks_flow)
{
    device_rig rig(1000.0, 2);
    delivery_thread delivery(rig.dev());
    for (int round = 0; round < 40; ++round) {
        auto in = rig.input(size_t(round % 2));
        auto f = make_child<moving::freq>(in, false);
        // The second argument of thresh alternates between false and true.
        auto t = make_child<moving::thresh>(in, round % 2 == 1);
        auto distortion = make_child<moving::thd>(in, false);
        ASSERT_TRUE(delivery.wait_for(1));
        f->set_dc(round % 2 ? 30.0 : std::numeric_limits<double>::infinity());
        t->set_level(10.0 + round % 7);
        // The fundamental runs from 50 to 89 Hz and the order from 1 to 4, and set_parameter must
        // accept each value.
        EXPECT_TRUE(distortion->set_parameter(QStringLiteral("freq"), 50.0 + round));
        EXPECT_TRUE(distortion->set_parameter(QStringLiteral("order"), 1 + round % 4));
        distortion->set_time(0.01 * (1 + round % 3));
        ASSERT_TRUE(delivery.wait_for(1));
        // All three channels are deleted each round before new ones are built on the other
        // channel.
        delete f;
        delete t;
        delete distortion;
    }
}
