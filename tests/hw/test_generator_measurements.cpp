// Measurements on a live device: the software generator delivers on its
// ring's thread, the measurements run there inside the device lock.
#include "core/device_lock.h"
#include "hw/generator.h"
#include "hw/generator_analog_input.h"
#include "hw_fixtures.h"

#include "core/device.h"
#include "core/make_child.h"
#include "math/instant/delta_phase.h"
#include "math/instant/freq.h"

#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>

using namespace varn;
using varn::hw::generator;
using varn::hw::generator_analog_input;
namespace instant = varn::math::instant;

// Two 50 Hz channels at 10 kHz, the second started 30° ahead: the phase
// difference reads 30° within one sample and the meter 50 Hz.
TEST(generator_measurements, phase_difference_and_frequency_of_two_channels)
{
    generator gen;
    gen.set_config(QJsonObject{{QStringLiteral("channels"), 2}});
    ASSERT_TRUE(gen.start(QStringLiteral("g"), 10000.0));
    auto first = static_cast<generator_analog_input*>(gen.ai(0));
    auto second = static_cast<generator_analog_input*>(gen.ai(1));
    first->set_freq(50.0);
    second->set_freq(50.0);
    second->set_phase(30.0);

    std::mutex mutex;
    std::vector<double> phases, frequencies;
    std::unique_ptr<instant::value> phase(make_child<instant::delta_phase>(first, second, QJsonObject()));
    std::unique_ptr<instant::value> meter(make_child<instant::freq>(first, QJsonObject()));
    // Connected under the device lock: blocks are being delivered.
    varn::device_lock delivery(gen.varn_device());
    QObject::connect(phase.get(), &instant::value::changed, [&](double v) {
        std::lock_guard lock(mutex);
        phases.push_back(v);
    });
    QObject::connect(meter.get(), &instant::value::changed, [&](double v) {
        std::lock_guard lock(mutex);
        frequencies.push_back(v);
    });
    delivery.unlock();

    EXPECT_TRUE(varn::test::wait_until([&] {
        std::lock_guard lock(mutex);
        return phases.size() >= 10;
    }));
    gen.stop();
    std::lock_guard lock(mutex);
    // The first readings may come from blocks made before the phases were
    // set.
    ASSERT_GE(phases.size(), 10u);
    for (size_t i = phases.size() - 5; i < phases.size(); ++i)
        EXPECT_NEAR(phases[i], 30.0, 1.8);
    ASSERT_FALSE(frequencies.empty());
    EXPECT_NEAR(frequencies.back(), 50.0, 1e-9);
}
