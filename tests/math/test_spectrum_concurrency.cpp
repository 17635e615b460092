// Spectrum objects built, retuned and destroyed on one thread while blocks
// flow on another, as the GUI and a running device do. Run under the thread
// and address sanitizers.
#include "math/ceps.h"
#include "math/cpsd.h"
#include "math/delta_phase_spec.h"
#include "math/octv.h"
#include "math/psd.h"
#include "math/rotspec.h"
#include "math/spec.h"
#include "support/device_rig.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace varn;
using varn::test::delivery_thread;
using varn::test::device_rig;

TEST(spectrum_concurrency, spectra_come_change_and_go_while_blocks_flow)
{
    device_rig rig(2000.0, 2);
    delivery_thread delivery(rig.dev());
    std::atomic<int> frames{0};
    for (int round = 0; round < 12; ++round) {
        auto a = rig.input(0);
        auto b = rig.input(1);
        auto s = std::make_unique<math::spec>(math::spec::types(round % 4), a);
        auto p = std::make_unique<math::psd>(b);
        auto c = std::make_unique<math::cpsd>(a, b);
        auto ce = std::make_unique<math::ceps>(a);
        auto o = std::make_unique<math::octv>(b);
        auto r = std::make_unique<math::rotspec>(a);
        auto d = std::make_unique<math::delta_phase_spec>(a, b);
        a->lock_device(QString());
        QObject::connect(s.get(), &math::spec::changed, [&] { frames.fetch_add(1); });
        a->unlock_device(QString());

        ASSERT_TRUE(delivery.wait_for(4));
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
        ASSERT_TRUE(delivery.wait_for(4));
        QCoreApplication::processEvents();
        s->set_type(math::spec::types((round + 1) % 4));
        ASSERT_TRUE(delivery.wait_for(2));
        QCoreApplication::processEvents();
    }
    EXPECT_GT(frames.load(), 0);
}
