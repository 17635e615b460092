#pragma once

#include "harness/plugin_device.h"

#include "USB-DASK64/sim_dask.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace varn::test {

using dask_call = std::pair<std::string, std::vector<double>>;

inline std::vector<dask_call> dask_calls()
{
    std::vector<dask_call> all;
    for (const auto& c : sim_dask_calls())
        all.emplace_back(c.name, c.args);
    return all;
}

inline std::vector<std::vector<double>> dask_args_of(const char* call)
{
    std::vector<std::vector<double>> all;
    for (const auto& c : sim_dask_calls_named(call))
        all.push_back(c.args);
    return all;
}

// Sensitivity 1 on `inputs` inputs: the channels show the volts the device
// hands on.
inline QJsonArray volts_config(int inputs)
{
    QJsonArray ports;
    for (int i = 0; i < inputs; ++i)
        ports.append(QJsonObject{{"portNumber", i}, {"sensitivity", 1.0}});
    return ports;
}

// Each test starts from the driver as loaded, producing halves instantly
// but none unless the test asks for some.
struct adlink_test : ::testing::Test
{
    adlink_test()
    {
        sim_dask_reset();
        sim_dask_instant(0);
    }
    ~adlink_test() override { sim_dask_reset(); }
};

} // namespace varn::test
