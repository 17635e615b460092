/*
 * Tests the k201 plugin against the simulated DASK driver, which records every call with its
 * arguments. The tests cover creation through the registry and the exact call sequences of a start
 * and a stop. They also cover parsing of module ids, half-buffer sizing from rate and memory, and
 * the delivery and clamping of volts. Further tests check shared-clock alignment, restarts on mode
 * or configuration changes, configuration and acquisition failures, and handle ownership across
 * devices. The helpers rebuild the expected sequences: configuration() for one module according to
 * whether modules share a clock and which one drives it, release() for the teardown a stop
 * performs. The fixture resets the simulator before and after each test.
 */
#include "adlink_fixture.h"

#include "hw/adc.h"
#include "hw/analog_input.h"
#include "hw/hw.h"
#include "support/log_capture.h"

#include "core/device.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QPluginLoader>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace varn;
using namespace varn::test;

namespace {

const QString type = QStringLiteral("k201");

using k201_device = adlink_test;

// Returns the handle the simulator currently holds for a module of the 2405 card. It is a double
// so it can be compared with recorded arguments, and it reads -1 once the module is released.
double h_of(int module)
{
    return double(sim_dask_handle_of(dask_card_2405, module));
}

// Gives the expected UD_AI_ContReadMultiChannels arguments. Only the handle, the word count and
// the rate vary between modules and starts.
std::vector<double> cont_read(double handle, double words, double rate)
{
    return {handle, 4, 0, 1, 2, 3, 1, 1, 1, 1, 1, words, rate, 2};
}

// The driver calls that configure and start module `module` of a start.
std::vector<dask_call> configuration(double h, int codes, bool shared, bool master, double rate, double words)
{
    // Every module gets one code on all four inputs and double-buffer mode before anything else.
    std::vector<dask_call> calls{{"UD_AI_2405_Chan_Config", {h, double(codes), double(codes), double(codes), double(codes)}},
                                 {"UD_AI_AsyncDblBufferMode", {h, 1}}};
    // With a shared clock, the last module is the master. It configures DIO, clears its counter
    // and sets it up with divider round(4e7 / rate), for example 4000 at 10000 Hz. A follower only
    // configures DIO with different values, and a lone module configures neither.
    if (master) {
        calls.push_back({"UD_DIO_2405_Config", {h, 0x33, 0x30}});
        calls.push_back({"UD_GPTC_Clear", {h, 0}});
        calls.push_back({"UD_GPTC_Setup", {h, 0, 11, 0, 0, std::round(4e7 / rate), 0, 0}});
    } else if (shared) {
        calls.push_back({"UD_DIO_2405_Config", {h, 0x30, 0x30}});
    }
    // The trigger arguments depend on sharing. Shared modules pass 0x200 second. The master and a
    // lone module pass 0x380 fourth, while followers pass 0x388.
    calls.push_back({"UD_AI_2405_Trig_Config",
                     {h, shared ? 0x200 : 0.0, 0, master || !shared ? 0x380 : 0x388 + 0.0, 0, 0, 0, 0}});
    calls.push_back({"UD_AI_InitialMemoryAllocated", {h, 1}});
    calls.push_back({"UD_AI_DDS_ActualRate_Get", {h, rate, 1}});
    calls.push_back({"UD_AI_ContReadMultiChannels", cont_read(h, words, rate)});
    // The master's counter is started after its own read is armed. Because the master is
    // configured last, this comes after every module is armed.
    if (master)
        calls.push_back({"UD_GPTC_Control", {h, 0, 2, 1}});
    return calls;
}

// Gives the teardown a stop performs for one module after the acquisitions have been cleared: the
// acquisition again, the counter, DIO, then the card itself.
std::vector<dask_call> release(double h)
{
    return {{"UD_AI_AsyncClear", {h, 1}}, {"UD_GPTC_Clear", {h, 0}}, {"UD_DIO_2405_Config", {h, 0x30, 0x30}},
            {"UD_Release_Card", {h}}};
}

// Collects the module numbers passed to UD_Register_Card, in call order, including attempts that
// failed.
std::vector<double> registered_modules()
{
    std::vector<double> modules;
    for (const auto& args : dask_args_of("UD_Register_Card"))
        modules.push_back(args.at(1));
    return modules;
}

// Module m's input i read by frame: its channel holds what the module read,
// quantised by the converter and clamped to ±10 V.
double delivered(double volts)
{
    // Gives the expected sample: the simulator's own quantisation for the card, then a clamp, so
    // 12.49 V arrives as 10 V.
    return std::clamp(sim_dask_scaled(dask_card_2405, volts), -10.0, 10.0);
}

} // namespace

// Checks creation alone: four inputs that support IEPE and coupling, the slots for their changes,
// an unset status, and plugin metadata found in the default hardware directory.
TEST_F(k201_device, registry_makes_four_channels_and_leaves_the_status_alone)
{
    plugin_device device(type);
    ASSERT_NE(device.adc(), nullptr);
    EXPECT_EQ(device.adc()->type(), type);
    EXPECT_STREQ(device.adc()->metaObject()->className(), "device_k201");
    EXPECT_GE(device.adc()->metaObject()->indexOfSlot("ai_iepe_changed()"), 0);
    EXPECT_GE(device.adc()->metaObject()->indexOfSlot("ai_coupling_changed()"), 0);
    EXPECT_EQ(device.node()->name(), type);
    EXPECT_EQ(device.status(), device::status_unset);
    ASSERT_EQ(device.node()->count_ai(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(device.adc()->ai(i)->name(), QStringLiteral("intput %1").arg(i));
        EXPECT_TRUE(device.adc()->ai(i)->is_iepe_supported());
        EXPECT_TRUE(device.adc()->ai(i)->is_coupling_supported());
    }
    // Creating the device must not touch the driver. Every call the other tests see therefore
    // comes from start, stop or a restart.
    EXPECT_TRUE(sim_dask_calls().empty()) << "nothing reaches the driver before a start";

    QPluginLoader loader(QStringLiteral(VARN_K201_PLUGIN));
    EXPECT_EQ(QFileInfo(loader.fileName()).absolutePath(), QDir(hw::hw::default_directory()).absolutePath());
    const QJsonObject meta = loader.metaData();
    EXPECT_EQ(meta.value("IID").toString(), QStringLiteral("zandrel.hardware"));
    EXPECT_EQ(meta.value("className").toString(), type);
    EXPECT_EQ(meta.value("MetaData").toObject().value("Keys").toArray(), QJsonArray{"adc"});
}

// Each row starts the same device once. The expected sequence is: register every module in id
// order, clear each one's acquisition and stop its counter, then configure each one, with the last
// as master when there is more than one. The word counts are 8 × the half buffer. 10000 Hz gives
// 1024 frames and 8192 words. 3000 Hz gives 300 frames, rounded to two blocks of 128 and so 2048
// words. 13 Hz gives one block, which is 1024 words.
TEST_F(k201_device, start_registers_configures_and_clocks_the_modules)
{
    const struct
    {
        const char* id;
        double rate;
        std::vector<int> modules;
        double words; // 8 × the half-buffer length
    } rows[] = {
        {"0", 10000.0, {0}, 8192},
        {"0,1", 10000.0, {0, 1}, 8192},
        {"0,x,1", 3000.0, {0, 1}, 2048},
        {"5,2,7", 13.0, {5, 2, 7}, 1024},
    };
    plugin_device device(type);
    int channel_notices = 0;
    QObject::connect(device.adc(), &hw::adc::channels_changed, [&] { ++channel_notices; });
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        sim_dask_clear_calls();
        channel_notices = 0;
        ASSERT_TRUE(device.adc()->start(QString::fromLatin1(row.id), row.rate));
        // Each start announces its channel list exactly once, even when the count stays the same.
        EXPECT_EQ(channel_notices, 1);
        ASSERT_TRUE(device.wait_for_status(device::status_ok));

        std::vector<dask_call> expected;
        for (int m : row.modules)
            expected.push_back({"UD_Register_Card", {7, double(m)}});
        for (int m : row.modules) {
            expected.push_back({"UD_AI_AsyncClear", {h_of(m), 1}});
            expected.push_back({"UD_GPTC_Control", {h_of(m), 0, 2, 0}});
        }
        // A clock is shared only when more than one module is used, and only the last module
        // listed drives it.
        const bool shared = row.modules.size() > 1;
        for (std::size_t k = 0; k < row.modules.size(); ++k) {
            const auto more = configuration(h_of(row.modules[k]), 0x28, shared, shared && k + 1 == row.modules.size(),
                                            row.rate, row.words);
            expected.insert(expected.end(), more.begin(), more.end());
        }
        EXPECT_EQ(dask_calls(), expected);

        // There are four channels per module, the node is named after the type with the id in
        // brackets, and the last channel runs at the started rate.
        const int channels = 4 * int(row.modules.size());
        EXPECT_EQ(device.node()->count_ai(), channels);
        EXPECT_EQ(device.adc()->count_ai(), channels);
        EXPECT_EQ(device.node()->name(), QStringLiteral("k201[%1]").arg(row.id));
        EXPECT_EQ(device.node()->id(), QString::fromLatin1(row.id));
        EXPECT_DOUBLE_EQ(device.node()->rate(), row.rate);
        EXPECT_DOUBLE_EQ(device.adc()->ai(channels - 1)->get_rate(), row.rate);

        // Stopping releases each module once, in order, after stopping them
        // all; the destructor and the next start find nothing to release.
        std::vector<double> handles;
        for (int m : row.modules)
            handles.push_back(h_of(m));
        // The handles are gathered before the stop, because h_of reads -1 once a module is
        // released.
        sim_dask_clear_calls();
        EXPECT_TRUE(device.adc()->stop());
        expected.clear();
        for (double h : handles)
            expected.push_back({"UD_AI_AsyncClear", {h, 1}});
        for (double h : handles) {
            const auto more = release(h);
            expected.insert(expected.end(), more.begin(), more.end());
        }
        EXPECT_EQ(dask_calls(), expected);
        EXPECT_EQ(device.status(), device::status_idle);
        for (int m : row.modules)
            EXPECT_EQ(sim_dask_handle_of(dask_card_2405, m), -1);
        sim_dask_clear_calls();
        EXPECT_TRUE(device.adc()->stop());
        EXPECT_TRUE(sim_dask_calls().empty());
    }
}

// Module 3 is made absent for every row. Ids without a usable number fail with the init status
// before anything is registered. A module that will not register is reported by its position in
// the id, counted from 1. Numbers beyond 0 to 7 are reported but never registered. A repeated
// number is registered twice, used once and reported at its second position.
TEST_F(k201_device, ids_that_name_no_module_or_a_module_that_does_not_register)
{
    sim_dask_set_present(dask_card_2405, 3, false);
    const struct
    {
        const char* id;
        bool started;
        std::vector<double> registered;
        std::vector<int> used;
        int status;
        std::vector<int> reported; // positions in the id, from 1
    } rows[] = {
        {"", false, {}, {}, device::status_init, {}},
        {"x, ,y", false, {}, {}, device::status_init, {}},
        {"3", false, {3}, {}, device::status_fail, {1}},
        // Module 3 is missing: module 0 runs alone, clocking itself.
        {"3,0", true, {3, 0}, {0}, device::status_ok, {1}},
        // Module numbers without a buffer never reach the driver.
        {"8,0,-1", true, {0}, {0}, device::status_ok, {1, 3}},
        // Registered once only.
        {"1,1", true, {1, 1}, {1}, device::status_ok, {2}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        sim_dask_clear_calls();
        // A fresh device per row, so errors and channel counts do not carry over between rows.
        plugin_device device(type);
        EXPECT_EQ(device.adc()->start(QString::fromLatin1(row.id), 10000.0), row.started);
        EXPECT_EQ(registered_modules(), row.registered);
        EXPECT_EQ(device.node()->count_ai(), 4 * int(row.used.size()));
        std::vector<std::string> titles;
        for (const auto& e : device.errors()) {
            titles.push_back(e.title.toStdString());
            EXPECT_EQ(e.message, QStringLiteral("Error starting module"));
        }
        std::vector<std::string> expected;
        for (int p : row.reported)
            expected.push_back("Initk201  #" + std::to_string(p));
        EXPECT_EQ(titles, expected);
        // When only one module survives, it runs exactly like a lone start. Its read arguments are
        // unchanged, its trigger arguments are the lone ones, and no counter is set up.
        if (row.started) {
            ASSERT_TRUE(device.wait_for_status(row.status));
            const auto reads = dask_args_of("UD_AI_ContReadMultiChannels");
            ASSERT_EQ(reads.size(), 1u);
            EXPECT_EQ(reads[0], cont_read(h_of(row.used[0]), 8192, 10000.0));
            EXPECT_EQ(dask_args_of("UD_AI_2405_Trig_Config").at(0),
                      (std::vector<double>{h_of(row.used[0]), 0, 0, 0x380, 0, 0, 0, 0}));
            EXPECT_TRUE(dask_args_of("UD_GPTC_Setup").empty());
        } else {
            EXPECT_EQ(device.status(), row.status);
            EXPECT_FALSE(device.adc()->isRunning());
        }
    }
}

// Both modules get the same memory and rate, and the words each read is armed with are 8 × the
// half buffer. 100 Hz through 12.8 Hz still give one 128-frame block, or 1024 words. At 12.7 Hz a
// 10 s ring holds 127 frames, fewer than a half, so the start fails.
TEST_F(k201_device, half_buffer_follows_rate_and_memory_and_refuses_what_gives_none)
{
    const struct
    {
        double rate;
        std::uint32_t kilobytes;
        bool started;
        double words;
    } rows[] = {
        {10000.0, 1024, true, 8192},
        // 16 KB leave each of the two modules (eight channels) 256 frames
        // a half.
        {10000.0, 16, true, 2048},
        {100.0, 1024, true, 1024},
        {639.0, 1024, true, 1024},
        {12.8, 1024, true, 1024},
        // Too little memory for a block; rates no module runs at, whose 10 s
        // ring is shorter than a half, or that the shared clock cannot make.
        {10000.0, 0, false, 0},
        {12.7, 1024, false, 0},
        {1e-3, 1024, false, 0},
        {0.0, 1024, false, 0},
        {-10000.0, 1024, false, 0},
        {std::nan(""), 1024, false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.rate << " Hz, " << row.kilobytes << " KB");
        sim_dask_set_memory(dask_card_2405, 0, row.kilobytes);
        sim_dask_set_memory(dask_card_2405, 1, row.kilobytes);
        sim_dask_clear_calls();
        plugin_device device(type);
        const bool started = device.adc()->start(QStringLiteral("0,1"), row.rate);
        EXPECT_EQ(started, row.started);
        if (started) {
            ASSERT_EQ(dask_args_of("UD_AI_ContReadMultiChannels").size(), 2u);
            for (const auto& args : dask_args_of("UD_AI_ContReadMultiChannels"))
                EXPECT_EQ(args.at(11), row.words);
            continue;
        }
        // A refused start leaves the device failed and stopped, with both modules released even
        // though the start had registered them.
        EXPECT_EQ(device.status(), device::status_fail);
        EXPECT_FALSE(device.adc()->isRunning());
        EXPECT_EQ(sim_dask_handle_of(dask_card_2405, 0), -1);
        EXPECT_EQ(sim_dask_handle_of(dask_card_2405, 1), -1);
    }
}

TEST_F(k201_device, volts_arrive_interleaved_module_by_module_and_clamped_frame_for_frame)
{
    // Each input reads its own cycle; input 2 of module 1 goes beyond the
    // range both ways.
    const std::vector<double> beyond{10.7, -12.0, 9.5, -10.0, 10.0, 12.49, -12.5, 0.0, -9.999};
    // Input i of module m cycles through 7 + 4m + i values, so each of the eight inputs has its
    // own period. Any swap of inputs or modules, or any dropped frame, shows up as a mismatch.
    const auto cycle = [](int module, int input) {
        std::vector<double> volts;
        for (int k = 0; k < 7 + module * 4 + input; ++k)
            volts.push_back(-9.0 + 0.37 * k + module + input * 0.01);
        return volts;
    };
    for (int m = 0; m < 2; ++m)
        for (int i = 0; i < 4; ++i)
            sim_dask_set_volts(dask_card_2405, m, i, m == 1 && i == 2 ? beyond : cycle(m, i));
    // Three halves are ready at once, so the data arrives without waiting on real time.
    sim_dask_instant(3);

    plugin_device device(type);
    // A sensitivity of 1 on all eight inputs makes the channels carry volts as delivered.
    device.adc()->set_config(volts_config(8));
    ASSERT_TRUE(device.adc()->start(QStringLiteral("0,1"), 10000.0));
    // Three halves of 1024 frames; whole blocks of 1000 reach the channels.
    ASSERT_TRUE(device.wait_for_frames(3000));
    const auto samples = device.samples();
    ASSERT_EQ(samples.size(), 8u);
    for (int m = 0; m < 2; ++m)
        for (int i = 0; i < 4; ++i) {
            const auto volts = m == 1 && i == 2 ? beyond : cycle(m, i);
            // Channels are ordered by module first: module 1's input i is channel 4 + i.
            const auto& channel = samples[std::size_t(4 * m + i)];
            ASSERT_GE(channel.size(), 3000u);
            for (std::size_t f = 0; f < 3000; ++f)
                ASSERT_EQ(channel[f], delivered(volts[f % volts.size()])) << "module " << m << " input " << i
                                                                          << " frame " << f;
        }
    // The first two values of the beyond list, 10.7 and -12.0, must arrive clamped to 10 and -10.
    EXPECT_EQ(samples[6][0], 10.0);
    EXPECT_EQ(samples[6][1], -10.0);
    EXPECT_EQ(device.lost_buffers(), 0);
}

TEST_F(k201_device, the_shared_clock_starts_every_module_on_the_same_frame)
{
    // Real-time production lets module 2 and module 6 actually run side by side on the shared
    // clock.
    sim_dask_real_time();
    plugin_device device(type);
    device.adc()->set_config(volts_config(8));
    ASSERT_TRUE(device.adc()->start(QStringLiteral("2,6"), 10000.0));
    ASSERT_TRUE(device.wait_for_frames(2000));
    device.adc()->stop();
    // The default content of module m, input i at frame k is
    // −9 + ((k + 100 i + 1000 m) mod 1800) / 100 V: on the same frame,
    // module 6 reads 40 steps (4 V) past module 2, wrapping at 18 V. Which
    // frame comes first depends on when the thread got to run.
    const auto samples = device.samples();
    ASSERT_EQ(samples.size(), 8u);
    for (int i = 0; i < 4; ++i)
        for (std::size_t f = 0; f < 2000; ++f) {
            // Module 6 should read 4 V above module 2 on the same frame. When module 6 has wrapped
            // and module 2 has not, the step is 4 − 18 = −14 V.
            const double step = samples[std::size_t(4 + i)][f] - samples[std::size_t(i)][f];
            ASSERT_TRUE(std::abs(step - 4.0) < 1e-6 || std::abs(step + 14.0) < 1e-6)
                << "input " << i << " frame " << f << ": " << step;
        }
}

// Each coupling change restarts both modules. Each module's Chan_Config lists its four inputs'
// codes, reflecting every mode set so far. Channel 6 is module 1's input 2, and setting channel 1
// back to 0 returns its code to that of the untouched inputs.
TEST_F(k201_device, a_mode_change_restarts_with_the_inputs_codes)
{
    const struct
    {
        int channel;
        int mode; // the "coupling" parameter: 0 AC/DC, 1 AC, 2 IEPE
        std::vector<double> codes_module_0;
        std::vector<double> codes_module_1;
    } rows[] = {
        {1, 1, {0x28, 0x18, 0x28, 0x28}, {0x28, 0x28, 0x28, 0x28}},
        {6, 2, {0x28, 0x18, 0x28, 0x28}, {0x28, 0x28, 0x14, 0x28}},
        {6, 1, {0x28, 0x18, 0x28, 0x28}, {0x28, 0x28, 0x18, 0x28}},
        {1, 0, {0x28, 0x28, 0x28, 0x28}, {0x28, 0x28, 0x18, 0x28}},
    };
    plugin_device device(type);
    ASSERT_TRUE(device.adc()->start(QStringLiteral("0,1"), 10000.0));
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "channel " << row.channel << " mode " << row.mode);
        sim_dask_clear_calls();
        EXPECT_TRUE(device.adc()->ai(row.channel)->set_parameter(QStringLiteral("coupling"), row.mode));
        // The restart runs asynchronously, so the test waits until both modules have been
        // configured again.
        ASSERT_TRUE(plugin_device::wait_until([] { return dask_args_of("UD_AI_2405_Chan_Config").size() == 2; }));
        const auto configs = dask_args_of("UD_AI_2405_Chan_Config");
        EXPECT_EQ(std::vector<double>(configs[0].begin() + 1, configs[0].end()), row.codes_module_0);
        EXPECT_EQ(std::vector<double>(configs[1].begin() + 1, configs[1].end()), row.codes_module_1);
        ASSERT_TRUE(device.wait_for_status(device::status_ok));
        // Off to IEPE changes both flags: still one restart.
        QCoreApplication::processEvents();
        // Exactly two registrations means exactly one restart for this change.
        EXPECT_EQ(dask_args_of("UD_Register_Card").size(), 2u);
    }

    // A new configuration while running restarts at once.
    sim_dask_clear_calls();
    // A new configuration while running restarts before set_config returns, since the
    // registrations are already recorded with no wait.
    device.adc()->set_config(volts_config(8));
    EXPECT_EQ(registered_modules(), (std::vector<double>{0, 1}));
    EXPECT_TRUE(device.adc()->isRunning());

    // Stopped, a change starts the device again with the stored id and rate.
    device.adc()->stop();
    sim_dask_clear_calls();
    // The device is stopped and channel 3 is changed. The restart reuses the stored id "0,1" and
    // rate. Module 0's last input now carries the mode-1 code, and its other inputs carry the code
    // of mode 0.
    device.adc()->ai(3)->set_parameter(QStringLiteral("coupling"), 1);
    ASSERT_TRUE(device.wait_for_status(device::status_ok));
    EXPECT_TRUE(device.adc()->isRunning());
    EXPECT_EQ(registered_modules(), (std::vector<double>{0, 1}));
    EXPECT_EQ(dask_args_of("UD_AI_2405_Chan_Config").at(0), (std::vector<double>{h_of(0), 0x28, 0x28, 0x28, 0x18}));
}

// Module 1 disappears before a change on its own channel. The restart keeps module 0 alone, drops
// to four channels and reports position 2 once.
TEST_F(k201_device, a_mode_change_after_a_module_went_missing_rebuilds_the_channels)
{
    plugin_device device(type);
    ASSERT_TRUE(device.adc()->start(QStringLiteral("0,1"), 10000.0));
    ASSERT_EQ(device.node()->count_ai(), 8);
    sim_dask_set_present(dask_card_2405, 1, false);
    // The channel whose mode changes goes with module 1's restart.
    device.adc()->ai(7)->set_parameter(QStringLiteral("coupling"), 2);
    ASSERT_TRUE(plugin_device::wait_until([&] { return device.node()->count_ai() == 4; }));
    ASSERT_TRUE(device.wait_for_status(device::status_ok));
    EXPECT_EQ(device.errors_titled(QStringLiteral("Initk201  #2")), 1);
}

// Each row makes one driver call fail for one module during a start. The start must fail with a
// single error naming that module's position. Both modules must end released and neither
// acquiring.
TEST_F(k201_device, a_configuration_failure_releases_every_module_and_fails_the_start)
{
    const struct
    {
        const char* call;
        int module;
    } rows[] = {
        {"UD_AI_2405_Chan_Config", 0},     {"UD_AI_AsyncDblBufferMode", 1},
        {"UD_DIO_2405_Config", 0},         {"UD_DIO_2405_Config", 1},
        {"UD_GPTC_Clear", 1},              {"UD_GPTC_Setup", 1},
        {"UD_AI_2405_Trig_Config", 0},     {"UD_AI_InitialMemoryAllocated", 1},
        {"UD_AI_ContReadMultiChannels", 1}, {"UD_GPTC_Control", 1},
    };
    log_capture log;
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.call << " of module " << row.module);
        plugin_device device(type);
        // Each module registers under the handle of its own number here.
        sim_dask_fail(row.call, row.module, row.module == 1 && std::string(row.call) == "UD_GPTC_Control" ? 2 : 1,
                      sim_dask_invalid_argument);
        EXPECT_FALSE(device.adc()->start(QStringLiteral("0,1"), 10000.0));
        EXPECT_EQ(device.status(), device::status_fail);
        EXPECT_FALSE(device.adc()->isRunning());
        ASSERT_EQ(device.errors().size(), 1u);
        EXPECT_EQ(device.errors()[0].title, QStringLiteral("Initk201  #%1").arg(row.module + 1));
        EXPECT_EQ(device.errors()[0].message, QStringLiteral("Error starting module"));
        EXPECT_EQ(sim_dask_handle_of(dask_card_2405, 0), -1);
        EXPECT_EQ(sim_dask_handle_of(dask_card_2405, 1), -1);
        EXPECT_FALSE(sim_dask_is_acquiring(0));
        sim_dask_clear_calls();
    }
    EXPECT_EQ(log.lines_matching(QStringLiteral("k201")), 0) << "nothing goes to the system log";
}

// Covers three ways acquisition can go wrong after a start. A failing transfer on module 1 is
// reported with its code and sets status fail_config, yet frames keep coming. A failing half-ready
// poll on module 0 ends the thread. Halting both modules from outside ends the run with status
// idle.
TEST_F(k201_device, acquisition_failures_and_a_stop_from_outside)
{
    sim_dask_instant(50);
    plugin_device device(type);
    device.adc()->set_config(volts_config(8));
    // A transfer that fails: status 4, the pass still goes on.
    ASSERT_TRUE(device.adc()->start(QStringLiteral("0,1"), 10000.0));
    const int h1 = sim_dask_handle_of(dask_card_2405, 1);
    sim_dask_fail("UD_AI_AsyncDblBufferTransfer32", h1, 3, -77);
    ASSERT_TRUE(device.wait_for_errors(QStringLiteral("acquisition. module: %1").arg(h1), 1));
    EXPECT_EQ(device.errors().back().message, QStringLiteral("UD_AI_AsyncDblBufferTransfer32 error. code: -77"));
    const std::size_t frames = device.frames();
    // 5000 more frames must still arrive after the transfer error, showing that acquisition went
    // on.
    ASSERT_TRUE(device.wait_for_frames(frames + 5000));
    EXPECT_TRUE(device.adc()->isRunning());
    EXPECT_EQ(device.statuses().back(), device::status_fail_config);

    // A failing poll ends the thread with status 4.
    const int h0 = sim_dask_handle_of(dask_card_2405, 0);
    sim_dask_fail("UD_AI_AsyncDblBufferHalfReady", h0, 1, -9);
    ASSERT_TRUE(device.wait_for_errors(QStringLiteral("acquisition. module: %1").arg(h0), 1));
    EXPECT_EQ(device.errors().back().message, QStringLiteral("UD_AI_AsyncDblBufferHalfReady error. code: -9"));
    ASSERT_TRUE(plugin_device::wait_until([&] { return !device.adc()->isRunning(); }));
    EXPECT_EQ(device.status(), device::status_fail_config);

    // Both modules halted from outside: the loop ends with status 0.
    sim_dask_instant(0);
    ASSERT_TRUE(device.adc()->start(QStringLiteral("0,1"), 10000.0));
    ASSERT_TRUE(device.wait_for_status(device::status_ok));
    sim_dask_halt(dask_card_2405, 0);
    // Halting one module alone does not end the loop.
    EXPECT_TRUE(device.adc()->isRunning()) << "module 1 still runs";
    sim_dask_halt(dask_card_2405, 1);
    ASSERT_TRUE(device.wait_for_status(device::status_idle));
    ASSERT_TRUE(plugin_device::wait_until([&] { return !device.adc()->isRunning(); }));
}

// A start while running first stops the old module and releases its handle completely, before
// touching the new one.
TEST_F(k201_device, a_start_while_running_stops_first_and_a_released_handle_stays_released)
{
    plugin_device device(type);
    ASSERT_TRUE(device.adc()->start(QStringLiteral("0"), 10000.0));
    ASSERT_TRUE(device.wait_for_status(device::status_ok));
    const double h = h_of(0);
    sim_dask_clear_calls();
    ASSERT_TRUE(device.adc()->start(QStringLiteral("1"), 10000.0));
    auto calls = dask_calls();
    // Only the first five calls are compared: the old module's clear and its teardown.
    calls.resize(5);
    std::vector<dask_call> expected{{"UD_AI_AsyncClear", {h, 1}}};
    const auto released = release(h);
    expected.insert(expected.end(), released.begin(), released.end());
    EXPECT_EQ(calls, expected);
    device.adc()->stop();

    // Another device takes module 1's handle after the stop; the first
    // device's destruction leaves it alone.
    auto first = std::make_unique<plugin_device>(type);
    ASSERT_TRUE(first->adc()->start(QStringLiteral("1"), 10000.0));
    first->adc()->stop();
    plugin_device second(type);
    ASSERT_TRUE(second.adc()->start(QStringLiteral("1"), 10000.0));
    const int taken = sim_dask_handle_of(dask_card_2405, 1);
    // The first device was stopped before the second took module 1. Destroying the first must
    // leave the second's handle registered and acquiring.
    first.reset();
    EXPECT_EQ(sim_dask_handle_of(dask_card_2405, 1), taken);
    EXPECT_TRUE(sim_dask_is_acquiring(taken));
}
