// Spectrum objects built, retuned and destroyed on one thread while blocks
// flow on another, as the GUI and a running device do. Run under the thread
// and address sanitizers.
#include "core/device_lock.h"
#include "math/ceps.h"
#include "math/cpsd.h"
#include "math/delta_phase_spec.h"
#include "math/octv.h"
#include "math/psd.h"
#include "math/rotspec.h"
#include "math/spec.h"
#include "hw/generator.h"
#include "support/delivery_thread.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace varn;
using varn::test::delivery_thread;

TEST(spectrum_concurrency, spectra_come_change_and_go_while_blocks_flow)
{
    auto owner = std::make_unique<device>(nullptr);
    device& dev = *owner;
    for (int i = 0; i < 2; ++i) {
        auto in = new analog_data(static_cast<data_model_node*>(&dev), false);
        in->set_rate(2000.0);
        dev.add_ai(in);
    }
    delivery_thread delivery(dev);
    std::atomic<int> frames{0};
    for (int round = 0; round < 12; ++round) {
        auto a = dev.ai(0);
        auto b = dev.ai(1);
        auto s = std::make_unique<math::spec>(math::spec::types(round % 4), a);
        auto p = std::make_unique<math::psd>(b);
        auto c = std::make_unique<math::cpsd>(a, b);
        auto ce = std::make_unique<math::ceps>(a);
        auto o = std::make_unique<math::octv>(b);
        auto r = std::make_unique<math::rotspec>(a);
        auto d = std::make_unique<math::delta_phase_spec>(a, b);
        {
            const device_lock lock(a);
            QObject::connect(s.get(), &math::spec::changed, [&] { frames.fetch_add(1); });
        }

        delivery.wait_for(4);
        QCoreApplication::processEvents();
        s->set_average(1 + round % 3);
        s->set_resolution(5.0 + round % 3);
        s->set_window(math::fft::windows(round % 9));
        s->set_overlap(round % 2 ? 50 : 0);
        p->set_average(2);
        p->set_frequency(300.0);
        c->set_lines(10 + round);
        ce->set_time(0.5);
        o->set_fraction(math::octv::one_third);
        r->set_search_type(math::rotspec::search_types(round % 3));
        d->set_frequency(40.0);
        delivery.wait_for(4);
        QCoreApplication::processEvents();
        s->set_type(math::spec::types((round + 1) % 4));
        delivery.wait_for(2);
        QCoreApplication::processEvents();
    }
    EXPECT_GT(frames.load(), 0);
}

// Spectra built on two live generators of eight channels at 100 kHz, retuned
// and deleted while their blocks flow, and read meanwhile the way a script
// polls them: every public reader of what a delivery writes takes the
// channel lock or reads an atomic. VARN_SPECTRUM_LIVE_SECONDS=60 runs the
// long version by hand.
TEST(spectrum_concurrency, scripts_read_spectra_while_live_generators_deliver)
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("VARN_SPECTRUM_LIVE_SECONDS", &ok);
    const qint64 length = (ok && seconds > 0 ? seconds : 2) * 1000LL;
    constexpr int channels = 8;
    std::array<hw::generator, 2> generators;
    for (size_t i = 0; i < generators.size(); ++i) {
        generators[i].set_config(QJsonObject{{"channels", channels}});
        ASSERT_TRUE(generators[i].start(QString::number(i), 100000.0));
    }

    double power = 0.0;
    size_t frames = 0;
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; clock.elapsed() < length; ++round) {
        auto dev = generators[size_t(round) % generators.size()].varn_device();
        auto a = dev->ai(size_t(round % channels));
        auto b = dev->ai(size_t((round + 1) % channels));
        auto s = std::make_unique<math::spec>(math::spec::types(round % 4), a);
        auto p = std::make_unique<math::psd>(b);
        auto c = std::make_unique<math::cpsd>(a, b);
        auto r = std::make_unique<math::rotspec>(a);
        s->set_frequency(1000.0 + 500.0 * (round % 3));
        s->set_resolution(10.0);
        p->set_frequency(2000.0);
        p->set_resolution(20.0);
        p->set_average(2);
        c->set_lines(100);
        c->set_average(2);
        r->set_frequency(2000.0);
        r->set_search_type(math::rotspec::max);

        QElapsedTimer polling;
        polling.start();
        for (int step = 0; polling.elapsed() < 400; ++step) {
            power += s->get_power_density(10.0, 900.0);
            frames = std::max(frames, p->cnt() + c->cnt());
            (void)p->acq();
            (void)c->acq();
            (void)r->search_freq();
            if (step == 50) {
                // Retuned while the blocks flow.
                s->set_type(math::spec::types((round + 1) % 4));
                s->set_average(1 + round % 3);
                r->set_search_type(math::rotspec::first);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        QCoreApplication::processEvents();
        // Deleted at the end of the round, blocks still flowing.
    }
    for (auto& g : generators)
        g.stop();
    EXPECT_GT(frames, 0u);
    EXPECT_GT(power, 0.0);
}
