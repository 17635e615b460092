// Engines built, reconfigured and destroyed on one thread while blocks flow
// on others, as the GUI and running devices do. Run under the thread and
// address sanitizers.
#include "math/fftw/ausp.h"
#include "math/fftw/idle.h"
#include "math/fftw/phase.h"
#include "math/fftw/psd.h"
#include "math/fftw/spen.h"

#include "core/make_child.h"
#include "hw/generator.h"
#include "support/device_rig.h"
#include "support/time_limit.h"

#include <QtCore/QElapsedTimer>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

using namespace varn;
using namespace varn::math::fftw;
using varn::test::delivery_thread;
using varn::test::device_rig;

namespace {

// Counts an engine's spectra on the delivering thread.
void count_changes(sngl* e, std::atomic<int>& changes)
{
    // Connected under the device lock: Qt's own bookkeeping of a new
    // connection is invisible to the thread sanitizer.
    auto src = e->source();
    src->lock_device(QString());
    QObject::connect(e, &sngl::changed, e, [&changes] { changes.fetch_add(1); }, Qt::DirectConnection);
    src->unlock_device(QString());
}

// The live scenario's length: a few seconds in CI; VARN_FFT_LIVE_SECONDS=60
// runs the long version by hand.
int live_seconds()
{
    bool ok = false;
    const int s = qEnvironmentVariableIntValue("VARN_FFT_LIVE_SECONDS", &ok);
    return ok && s > 0 ? s : 2;
}

} // namespace

TEST(fft_concurrency, engines_come_change_and_go_while_blocks_flow)
{
    device_rig rig(1000.0, 2);
    delivery_thread delivery(rig.dev());
    const QJsonObject config{{"freq", 250}, {"samples", 32}, {"overlap", 0.5}, {"avg", 2}};
    std::atomic<int> changes{0};
    for (int round = 0; round < 40; ++round) {
        auto in = rig.input(size_t(round % 2));
        auto other = rig.input(size_t(1 - round % 2));
        std::unique_ptr<ausp> a(make_child<ausp>(in, config));
        std::unique_ptr<spen> s(make_child<spen>(in, config));
        std::unique_ptr<phase> p(make_child<phase>(in, config));
        std::unique_ptr<idle> i(make_child<idle>(in, config));
        auto d = std::make_unique<psd>();
        d->set_source(other, config);
        count_changes(a.get(), changes);
        ASSERT_TRUE(delivery.wait_for(1));
        EXPECT_TRUE(a->set_parameter("avg", 1 + round % 3));
        a->set_view(ausp::views(round % 3));
        s->start(0.01);
        p->set_range(phase::ranges(round % 3));
        i->init(QJsonObject{{"freq", 500}, {"samples", 16 + round % 8}});
        d->purge();
        ASSERT_TRUE(delivery.wait_for(1));
        d->start();
        d->set_source(in, config);
        (void)a->data();
        (void)s->buffer();
        (void)p->progress();
        std::list<std::vector<std::complex<double>>> ffts;
        a->get_ffts(std::back_inserter(ffts));
        ASSERT_TRUE(delivery.wait_for(2));
        if (round % 4 == 0) {
            // The source goes while its engines live; a fresh input takes its
            // place.
            delete in;
            auto fresh = make_child<analog_data>(static_cast<data_model_node*>(&rig.dev()), false);
            fresh->set_rate(1000.0);
            rig.dev().add_ai(fresh);
            a->start();
            EXPECT_EQ(s->source(), nullptr);
        }
    }
    EXPECT_GT(changes.load(), 0);
}

// Sixteen engines on four generator devices, reconfigured one after another
// from this thread while the devices run: no deadlock, no lost block, and
// every engine still produces spectra afterwards.
TEST(fft_concurrency, sixteen_engines_on_four_live_generators)
{
    constexpr int devices = 4;
    constexpr int channels = 4;
    std::array<hw::generator, devices> generators;
    std::atomic<int> lost{0};
    for (auto& g : generators) {
        g.set_config(QJsonObject{{"channels", channels}});
        QObject::connect(g.varn_device(), &device::data_discontinuity, g.varn_device(), [&lost] { lost.fetch_add(1); },
                         Qt::DirectConnection);
    }
    for (int i = 0; i < devices; ++i)
        ASSERT_TRUE(generators[size_t(i)].start(QString::number(i), 25600.0));

    const QJsonObject config{{"freq", 2000}, {"samples", 400}, {"overlap", 0.5}, {"avg", 4}, {"window", 2}};
    std::vector<std::unique_ptr<sngl>> engines;
    std::array<std::atomic<int>, devices * channels> changes{};
    for (int d = 0; d < devices; ++d) {
        for (int c = 0; c < channels; ++c) {
            auto in = generators[size_t(d)].varn_device()->ai(size_t(c));
            sngl* e = nullptr;
            switch (c) {
            case 0: e = make_child<ausp>(in, config); break;
            case 1: e = make_child<psd>(in, config); break;
            case 2: e = make_child<spen>(in, config); break;
            default: e = make_child<phase>(in, config); break;
            }
            engines.emplace_back(e);
            count_changes(e, changes[engines.size() - 1]);
        }
    }

    QElapsedTimer clock;
    clock.start();
    const qint64 length = live_seconds() * 1000LL;
    for (int step = 0; clock.elapsed() < length; ++step) {
        auto& e = *engines[size_t(step) % engines.size()];
        switch (step % 5) {
        case 0: e.set_parameter("avg", 2 + step % 3); break;
        case 1: e.start(); break;
        case 2: e.set_parameter("overlap", 0.25 * (step % 3)); break;
        case 3: e.init(config); break;
        default: (void)e.data(); break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // However slowly the machine ran the changes, every engine produces
    // spectra again once they stop.
    std::array<int, devices * channels> before{};
    for (size_t i = 0; i < changes.size(); ++i)
        before[i] = changes[i].load();
    const auto stalled = [&] {
        std::string which;
        for (size_t i = 0; i < changes.size(); ++i)
            if (changes[i].load() <= before[i])
                which += " " + std::to_string(i);
        return which;
    };
    const bool producing = varn::test::wait_until([&] { return stalled().empty(); }, 30000);
    for (auto& g : generators)
        g.stop();
    EXPECT_TRUE(producing) << "engines without a spectrum after the changes:" << stalled();
    engines.clear();

    EXPECT_EQ(lost.load(), 0);
}
