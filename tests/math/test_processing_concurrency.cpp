// Processing objects built, changed and destroyed on one thread while blocks
// flow on another, as the GUI and a running device do. Run under the thread
// and address sanitizers.
#include "core/make_child.h"
#include "math/instant/peak_to_peak.h"
#include "math/instant/rms.h"
#include "math/instant/sum.h"
#include "math/intg.h"
#include "math/moving/avg.h"
#include "math/moving/median.h"
#include "math/moving/peak.h"
#include "support/delivery_thread.h"

#include <gtest/gtest.h>

#include <memory>

using namespace varn;
using varn::test::delivery_thread;
using varn::test::make_device;
namespace instant = varn::math::instant;
namespace moving = varn::math::moving;

// A block arriving while a measurement is being destroyed must not reach the
// half-destroyed object, nor one that is still being built.
TEST(processing_concurrency, measurements_come_and_go_while_blocks_flow)
{
    auto dev = make_device();
    delivery_thread delivery(*dev);
    const QJsonObject config{{QStringLiteral("time"), 0.01}, {QStringLiteral("avg"), 4}};
    std::atomic<int> results{0};
    for (int round = 0; round < 100; ++round) {
        auto in = dev->ai(size_t(round % 2));
        std::unique_ptr<instant::value> a(make_child<instant::rms>(in, config));
        std::unique_ptr<instant::value> b(make_child<instant::peak_to_peak>(in, config));
        std::unique_ptr<instant::value> c(make_child<instant::sum>(in, config));
        // Qt's own bookkeeping of a new connection is invisible to the thread
        // sanitizer; connecting under the channel lock keeps it quiet.
        in->lock_device(QString());
        QObject::connect(a.get(), &instant::value::changed, [&](double) { results.fetch_add(1); });
        in->unlock_device(QString());
        delivery.wait_for(1);
        a->set_time(0.02 + 0.001 * (round % 5));
        b->stop();
        EXPECT_TRUE(b->start(0.001));
        (void)c->values();
        (void)c->avg_value();
        (void)c->data();
        delivery.wait_for(1);
    }
    EXPECT_GT(results.load(), 0);
}

TEST(processing_concurrency, measurement_outlives_its_source)
{
    auto dev = make_device();
    delivery_thread delivery(*dev);
    auto in = dev->ai(0);
    std::unique_ptr<instant::value> m(make_child<instant::rms>(in, QJsonObject{{QStringLiteral("time"), 0.01}}));
    delivery.wait_for(2);
    delete in;
    delivery.wait_for(2);
    EXPECT_EQ(m->dt(), 0.0);
    m->set_time(0.5);
    m.reset();
    delivery.wait_for(1);
}

TEST(processing_concurrency, derived_channels_come_change_and_go_while_blocks_flow)
{
    auto dev = make_device();
    delivery_thread delivery(*dev);
    for (int round = 0; round < 50; ++round) {
        auto in = dev->ai(size_t(round % 2));
        auto mean = make_child<moving::avg>(in, false);
        auto med = make_child<moving::median>(mean, round % 2 == 0);
        auto pk = make_child<moving::peak>(in, true);
        auto integrator = make_child<math::intg>(in, false);
        delivery.wait_for(1);
        mean->set_time(0.005 * (1 + round % 3));
        med->reset();
        EXPECT_TRUE(pk->set_parameter(QStringLiteral("window"), 0.05));
        integrator->set_taps(1 + round % 4);
        delivery.wait_for(1);
        delete mean;
        delete pk;
        delete integrator;
    }
}
