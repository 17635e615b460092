#pragma once

#include "harness/plugin_device.h"

#include "core/device.h"
#include "hw/adc.h"

#include "ADC/sim_adc.h"

#include <gtest/gtest.h>

#include <QtCore/QString>

#include <string>
#include <vector>

namespace varn::test {

// Every test starts from the simulated cluster's defaults and leaves them
// so; the device of a test is gone before the fixture resets.
struct adcrack : ::testing::Test
{
    adcrack() { sim_adc_reset(); }
    ~adcrack() override { sim_adc_reset(); }

    static const QString type;
};

inline const QString adcrack::type = QStringLiteral("ADCRack");

inline bool has_event(const std::string& event)
{
    for (const auto& e : sim_adc_events())
        if (e == event)
            return true;
    return false;
}

// Starts the device on `id` against `cluster` and waits until it has made
// `channels` channels and reads samples.
inline ::testing::AssertionResult start_streaming(plugin_device& device, const QString& id,
                                                  const sim_adc_cluster& cluster, int channels)
{
    sim_adc_set_cluster(cluster);
    if (!device.adc()->start(id, 0))
        return ::testing::AssertionFailure() << "start refused " << id.toStdString();
    if (!device.wait_until([&] { return device.node()->count_ai() == channels && device.status() == 2; }))
        return ::testing::AssertionFailure() << "channels " << device.node()->count_ai() << ", status "
                                             << device.status();
    return ::testing::AssertionSuccess();
}

} // namespace varn::test
