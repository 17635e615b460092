/*
 * Tests the k202 plug-in as the program loads it, through plugin_device, against the simulated
 * DASK library whose recorded calls and settings the adlink_test fixture provides. One test checks
 * the exact calls of a start and a stop and the inputs made at the first start. One runs a table
 * of ids and rates through start. One compares delivered samples with the simulator's clamped
 * volts and checks how failures are reported.
 */
#include "adlink_fixture.h"

#include "hw/adc.h"
#include "hw/analog_input.h"

#include "core/device.h"

#include <QtCore/QPluginLoader>

#include <algorithm>
#include <cmath>

using namespace varn;
using namespace varn::test;

namespace {

// The registry creates the device by this code. It is also the node's name before a start and the
// className in the plug-in's metadata.
const QString type = QStringLiteral("k202");

using k202_device = adlink_test;

// Recorded call arguments are doubles, so the handle is converted to compare with them.
double h_of(int module)
{
    return double(sim_dask_handle_of(dask_card_16bit, module));
}

} // namespace

TEST_F(k202_device, one_module_of_card_type_8_with_every_input_coded_4)
{
    plugin_device device(type);
    ASSERT_NE(device.adc(), nullptr);
    EXPECT_STREQ(device.adc()->metaObject()->className(), "device_k202");
    EXPECT_EQ(device.node()->name(), type);
    EXPECT_EQ(device.status(), device::status_unset);
    EXPECT_EQ(device.node()->count_ai(), 0) << "no channels before the first start";
    QPluginLoader loader(QStringLiteral(VARN_K202_PLUGIN));
    EXPECT_EQ(loader.metaData().value("className").toString(), type);

    // Id "2" becomes the module number, the second argument of the registration below.
    ASSERT_TRUE(device.adc()->start(QStringLiteral("2"), 10000.0));
    ASSERT_TRUE(device.wait_for_status(device::status_ok));
    const double h = h_of(2);
    // The twelfth argument of UD_AI_ContReadMultiChannels, 8192 here, is the buffer size in words
    // that the table test checks per row.
    const std::vector<dask_call> expected{
        {"UD_Register_Card", {8, 2}},
        {"UD_AI_AsyncClear", {h, 1}},
        {"UD_AI_Channel_Config", {h, 4, 4, 4, 4}},
        {"UD_AI_AsyncDblBufferMode", {h, 1}},
        {"UD_AI_Trigger_Config", {h, 1, 0, 0x380, 0, 0, 0, 0}},
        {"UD_AI_InitialMemoryAllocated", {h, 1}},
        {"UD_AI_DDS_ActualRate_Get", {h, 10000, 1}},
        {"UD_AI_ContReadMultiChannels", {h, 4, 0, 1, 2, 3, 1, 1, 1, 1, 1, 8192, 10000, 2}},
    };
    EXPECT_EQ(dask_calls(), expected);
    // After a start the node name carries the module id in brackets.
    EXPECT_EQ(device.node()->name(), QStringLiteral("k202[2]"));
    ASSERT_EQ(device.node()->count_ai(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(device.adc()->ai(i)->name(), QStringLiteral("intput %1").arg(i));
        EXPECT_FALSE(device.adc()->ai(i)->is_iepe_supported());
        EXPECT_TRUE(device.adc()->ai(i)->is_coupling_supported());
    }

    // Modes do not reach the module and restart nothing.
    sim_dask_clear_calls();
    device.adc()->ai(1)->set_parameter(QStringLiteral("coupling"), 1);
    device.adc()->set_config(volts_config(4));
    // Runs queued reactions so any call they make would be in the log before it is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(sim_dask_calls().empty());

    EXPECT_TRUE(device.adc()->stop());
    // Stopping makes these five calls on one handle, ending with the card's release.
    EXPECT_EQ(dask_calls(), (std::vector<dask_call>{{"UD_AI_AsyncClear", {h, 1}},
                                                    {"UD_AI_AsyncClear", {h, 1}},
                                                    {"UD_GPTC_Clear", {h, 0}},
                                                    {"UD_DIO_Config", {h, 0x30, 0x30}},
                                                    {"UD_Release_Card", {h}}}));
    EXPECT_EQ(device.status(), device::status_idle);
}

TEST_F(k202_device, ids_memory_and_rates)
{
    // Module 5 is made absent and module 3 gets its own memory setting, for the rows with those
    // ids.
    sim_dask_set_present(dask_card_16bit, 5, false);
    sim_dask_set_memory(dask_card_16bit, 3, 8);
    // Per row: id, rate, whether start succeeds, UD_Register_Card arguments (empty when none is
    // made), buffer words and error reports. A non-numeric id registers module 0. Module 5 is
    // registered but fails. Id 12 fails before registering. Rate 0 fails with no report at all.
    const struct
    {
        const char* id;
        double rate;
        bool started;
        std::vector<double> registered;
        double words;
        int errors;
    } rows[] = {
        // Not a number: module 0.
        {"abc", 10000.0, true, {8, 0}, 8192, 0},
        {"3", 10000.0, true, {8, 3}, 4096, 0},
        {"1", 100.0, true, {8, 1}, 1024, 0},
        {"5", 10000.0, false, {8, 5}, 0, 1},
        {"12", 10000.0, false, {}, 0, 1},
        {"1", 0.0, false, {}, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.id << " at " << row.rate);
        sim_dask_clear_calls();
        plugin_device device(type);
        EXPECT_EQ(device.adc()->start(QString::fromLatin1(row.id), row.rate), row.started);
        const auto registered = dask_args_of("UD_Register_Card");
        EXPECT_EQ(registered.empty() ? std::vector<double>{} : registered[0], row.registered);
        EXPECT_EQ(int(device.errors().size()), row.errors);
        for (const auto& e : device.errors()) {
            EXPECT_EQ(e.title, QStringLiteral("Initk202 "));
            EXPECT_EQ(e.message, QStringLiteral("Error starting module"));
        }
        // Index 11 of the read call is its buffer size in words.
        if (row.started) {
            EXPECT_EQ(dask_args_of("UD_AI_ContReadMultiChannels").at(0).at(11), row.words);
            EXPECT_EQ(device.node()->count_ai(), 4);
        } else {
            EXPECT_EQ(device.status(), device::status_fail);
            EXPECT_EQ(device.node()->count_ai(), 0);
        }
    }
}

TEST_F(k202_device, sixteen_bit_volts_clamped_and_failures)
{
    // Input i reads this list from element i on, repeating, so its period is 7 - i frames. Values
    // past ±10 V exercise the clamp.
    const std::vector<double> volts{-10.5, 10.2, 3.25, -12.5, 12.49, 0.0, -9.9996};
    for (int i = 0; i < 4; ++i)
        sim_dask_set_volts(dask_card_16bit, 0, i, std::vector<double>(volts.begin() + i, volts.end()));
    sim_dask_instant(2);
    plugin_device device(type);
    device.adc()->set_config(volts_config(4));
    ASSERT_TRUE(device.adc()->start(QStringLiteral("0"), 10000.0));
    ASSERT_TRUE(device.wait_for_frames(2000));
    const auto samples = device.samples();
    // Frame f of input i expects volts[i + f % n], scaled as 16-bit words and clamped to ±10. For
    // example, input 1 (n = 6) at frame 6 wraps to 10.2 V, which clamps to 10.
    for (int i = 0; i < 4; ++i) {
        const std::size_t n = volts.size() - std::size_t(i);
        for (std::size_t f = 0; f < 2000; ++f)
            ASSERT_EQ(samples[std::size_t(i)][f],
                      std::clamp(sim_dask_scaled(dask_card_16bit, volts[std::size_t(i) + f % n]), -10.0, 10.0))
                << "input " << i << " frame " << f;
    }
    EXPECT_EQ(samples[0][0], -10.0);
    EXPECT_NE(sim_dask_scaled(dask_card_16bit, 3.25), sim_dask_scaled(dask_card_2405, 3.25)) << "16-bit words";

    // The 16-bit transfer fails under the 32-bit transfer's name.
    sim_dask_instant(20);
    ASSERT_TRUE(device.adc()->start(QStringLiteral("0"), 10000.0));
    const int h = sim_dask_handle_of(dask_card_16bit, 0);
    sim_dask_fail("UD_AI_AsyncDblBufferTransfer", h, 2, -5);
    // The title carries the handle and the message carries the failure code. The run is not
    // stopped.
    ASSERT_TRUE(device.wait_for_errors(QStringLiteral("acquisition. module: %1").arg(h), 1));
    EXPECT_EQ(device.errors().back().message, QStringLiteral("UD_AI_AsyncDblBufferTransfer32 error. code: -5"));
    EXPECT_TRUE(device.adc()->isRunning());

    // A configuration failure: nothing runs, the module goes back.
    for (const char* call : {"UD_AI_Channel_Config", "UD_AI_Trigger_Config", "UD_AI_ContReadMultiChannels"}) {
        SCOPED_TRACE(call);
        // Each pass makes one configuration call fail on a device still running from the pass
        // before.
        sim_dask_fail(call, -1, 1, sim_dask_invalid_argument);
        const auto errors = device.errors().size();
        EXPECT_FALSE(device.adc()->start(QStringLiteral("0"), 10000.0));
        EXPECT_EQ(device.status(), device::status_fail);
        EXPECT_FALSE(device.adc()->isRunning());
        // After the failed start the module no longer has a handle.
        EXPECT_EQ(sim_dask_handle_of(dask_card_16bit, 0), -1);
        ASSERT_EQ(device.errors().size(), errors + 1);
        EXPECT_EQ(device.errors().back().title, QStringLiteral("Initk202 "));
    }
}
