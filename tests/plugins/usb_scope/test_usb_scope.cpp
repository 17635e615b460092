/*
 * Drives the usb_scope plugin end to end against sim_ps2000a. It checks which ps2000a calls a
 * start, a setting edit, a stop or a failure produces, and with which arguments. It also checks
 * what reaches the log, the status history and the streamed samples. Each test owns a
 * plugin_device that wraps the adc and its node. The fixture resets the driver before and after
 * each test, so recorded calls, variant, faults and content never carry over. Helpers read
 * recorded calls back by name; waits watch the driver's poll counter or the device's frame count.
 */
#include "harness/plugin_device.h"

#include "hw/adc.h"
#include "hw/analog_input.h"
#include "hw/hw.h"
#include "ps2000a/sim_ps2000a.h"
#include "support/log_capture.h"

#include "core/device.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QPluginLoader>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <random>

using namespace varn;
using namespace varn::test;

namespace {

const QString type = QStringLiteral("usb_scope");
const QString id = QStringLiteral("usb1");
// The largest positive 16-bit count. A full count reads as the full scale of the input's range.
constexpr double full_count = 32767.0;

// Each test starts from a unit in its initial state and a fresh log.
struct usb_scope_device : ::testing::Test
{
    usb_scope_device() { sim_ps2000a_reset(); }
    ~usb_scope_device() override { sim_ps2000a_reset(); }

    // Counts the log lines that carry the plugin's prefix followed by the given text.
    int logged(const QString& text) const { return log.lines_matching(QStringLiteral("[usb_scope]::") + text); }

    log_capture log;
};

// Collects the argument lists of every recorded call with this name, in the order the driver keeps
// them.
std::vector<std::vector<double>> args_of(const char* call)
{
    std::vector<std::vector<double>> all;
    for (const auto& c : sim_ps2000a_calls_named(call))
        all.push_back(c.args);
    return all;
}

std::vector<std::string> names_of_calls()
{
    std::vector<std::string> names;
    for (const auto& c : sim_ps2000a_calls())
        names.push_back(c.name);
    return names;
}

// ps2000aSetChannel's arguments: handle, channel, enabled, coupling (0 AC,
// 1 DC), range, offset.
std::vector<double> set_channel(int handle, int channel, int coupling, int range)
{
    return {double(handle), double(channel), 1, double(coupling), double(range), 0};
}

// The handle is the first argument of the last ps2000aGetUnitInfo call, so after a restart it is
// the newly opened unit's handle.
int opened_handle()
{
    return int(args_of("ps2000aGetUnitInfo").back().at(0));
}

bool set_range(hw::adc* adc, int channel, int code)
{
    return adc->ai(channel)->set_parameter(QStringLiteral("range"), code);
}

// Reads the value of the input's "30_range" settings row, which is what the GUI shows rather than
// what the driver was sent.
int shown_range(hw::adc* adc, int channel)
{
    return adc->ai(channel)->settings().value(QStringLiteral("30_range")).toObject().value(QStringLiteral("value")).toInt();
}

// Starts the device, gives every input sensitivity 1 (so the channels show
// volts as the device hands them on) and starts again; nothing streams
// before the second start, which then produces `step` samples per poll.
void start_in_volts(plugin_device& device, double rate, int step)
{
    // The first start uses step 0, so nothing streams while the inputs still have their own
    // sensitivity. Clearing the calls afterwards leaves only the second start's calls for the test
    // to inspect.
    sim_ps2000a_step_mode(0);
    ASSERT_TRUE(device.adc()->start(id, rate));
    device.adc()->stop();
    for (int i = 0; i < device.adc()->count_ai(); ++i)
        device.adc()->ai(i)->set_sensitivity(1.0);
    sim_ps2000a_clear_calls();
    sim_ps2000a_step_mode(step);
    ASSERT_TRUE(device.adc()->start(id, rate));
}

// Waits for `polls` more polls of the driver.
bool wait_for_polls(int polls)
{
    // Counts from the present poll number, so polls made before this call don't count.
    const int until = sim_ps2000a_polls() + polls;
    return plugin_device::wait_until([&] { return sim_ps2000a_polls() >= until; });
}

} // namespace

TEST_F(usb_scope_device, registry_makes_it_from_the_program_folder)
{
    {
        // The inner scope destroys the adc and the registry before the "distroyed" line is
        // counted.
        hw::hw registry(hw::hw::default_directory(), nullptr);
        EXPECT_TRUE(registry.adcs().contains(type));
        std::unique_ptr<hw::adc> adc(registry.create_adc(type, nullptr));
        ASSERT_NE(adc, nullptr);
        EXPECT_EQ(adc->type(), type);
        EXPECT_STREQ(adc->metaObject()->className(), "device_pico");
        EXPECT_TRUE(adc->is_support_dac());
        EXPECT_EQ(adc->varn_device()->name(), QStringLiteral("usb_scope"));
        EXPECT_EQ(adc->varn_device()->count_ai(), 0);
        EXPECT_EQ(adc->varn_device()->device_type(), type);
        EXPECT_EQ(logged(QStringLiteral("created")), 1);
    }
    EXPECT_EQ(logged(QStringLiteral("distroyed")), 1);
    EXPECT_TRUE(sim_ps2000a_calls().empty()) << "nothing reaches the driver before a start";

    // Reads the plugin's Qt metadata through a loader, without creating a device: its file name
    // and folder, interface id, class name and keys.
    QPluginLoader loader(QStringLiteral(VARN_USB_SCOPE_PLUGIN));
    EXPECT_EQ(QFileInfo(loader.fileName()).fileName(), QStringLiteral("usb_scope.so"));
    EXPECT_EQ(QFileInfo(loader.fileName()).absolutePath(), QDir(hw::hw::default_directory()).absolutePath());
    const QJsonObject meta = loader.metaData();
    EXPECT_EQ(meta.value("IID").toString(), QStringLiteral("zandrel.hardware"));
    EXPECT_EQ(meta.value("className").toString(), QStringLiteral("pico"));
    EXPECT_EQ(meta.value("MetaData").toObject().value("Keys").toArray(), (QJsonArray{"adc", "dac"}));
}

TEST_F(usb_scope_device, start_programs_the_unit_and_streams_at_the_interval_it_uses)
{
    const struct
    {
        const char* variant;
        double rate;
        std::uint32_t written_back; // 0: the interval asked for
        std::uint32_t interval;
        int units;
        double device_rate;
        int buffer_length;
        const char* logged_rates;
    } rows[] = {
        {"2204A", 3000.0, 0, 333, 3, 1e6 / 333.0, 1500, "rate: 3000|rate: 3003"},
        {"2405A", 100.0, 0, 10, 4, 100.0, 50, "rate: 100|rate: 100"},
        // Below 10 Hz the unit streams at 10 kHz, and so do its buffers.
        {"2204A", 5.0, 0, 100, 3, 10000.0, 5000, "rate: 5|rate: 10000"},
        {"2204A", 0.0, 0, 100, 3, 10000.0, 5000, "rate: 0|rate: 10000"},
        {"2204A", 3000.0, 400, 333, 3, 2500.0, 1500, "rate: 3000|rate: 2500"},
    };
    plugin_device device(type);
    int stops = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.variant) + " at " + std::to_string(row.rate));
        sim_ps2000a_set_variant(row.variant);
        // written_back 400 makes the driver report an interval of 400 of code 3 instead of 333.
        // The device then runs at 2500 Hz, but its buffers stay at 1500, half a second at the rate
        // asked. Below 10 Hz the buffers hold half a second at 10 kHz, which is 5000 samples.
        sim_ps2000a_set_used_interval(row.written_back);
        sim_ps2000a_clear_calls();
        // The variant's second character is the input count: 2 for "2204A" and 4 for "2405A".
        const int channels = row.variant[1] - '0';
        // The starting line shows the rate asked and the started line the rate in use, e.g. 3003
        // for 1e6 / 333.
        const QStringList rates = QString::fromLatin1(row.logged_rates).split(QLatin1Char('|'));
        const QString starting = QStringLiteral("starting device. id: usb1; ") + rates[0];
        const QString started = QStringLiteral("started device. id: usb1; ") + rates[1];
        const int starting_lines = logged(starting);
        const int started_lines = logged(started);

        ASSERT_TRUE(device.adc()->start(id, row.rate));
        EXPECT_EQ(device.status(), device::status_ok);
        EXPECT_TRUE(device.adc()->isRunning());
        const int h = opened_handle();
        std::vector<std::string> expected_calls{"ps2000aOpenUnit", "ps2000aGetUnitInfo", "ps2000aSetEts"};
        expected_calls.insert(expected_calls.end(), std::size_t(channels), "ps2000aSetChannel");
        expected_calls.insert(expected_calls.end(),
                              {"ps2000aSetTriggerChannelConditions", "ps2000aSetTriggerChannelProperties"});
        expected_calls.insert(expected_calls.end(), std::size_t(channels), "ps2000aSetDataBuffer");
        expected_calls.push_back("ps2000aRunStreaming");
        auto calls = names_of_calls();
        // Calls beyond the expected sequence, such as polls of the running stream, are cut off
        // before the comparison.
        calls.resize(std::min(calls.size(), expected_calls.size()));
        EXPECT_EQ(calls, expected_calls);
        EXPECT_EQ(args_of("ps2000aGetUnitInfo").front(), (std::vector<double>{double(h), 1, 80, 1, 3}));
        EXPECT_EQ(args_of("ps2000aSetEts").front(), (std::vector<double>{double(h), 0, 0, 0, 0}));
        EXPECT_EQ(args_of("ps2000aSetTriggerChannelConditions").front(), (std::vector<double>{double(h), 0, 0}));
        EXPECT_EQ(args_of("ps2000aSetTriggerChannelProperties").front(), (std::vector<double>{double(h), 0, 0, 0, 0}));
        const auto buffers = args_of("ps2000aSetDataBuffer");
        for (int i = 0; i < channels; ++i)
            EXPECT_EQ(buffers[std::size_t(i)], (std::vector<double>{double(h), double(i), 1, double(row.buffer_length), 0, 0}));
        EXPECT_EQ(args_of("ps2000aRunStreaming").front(),
                  (std::vector<double>{double(h), double(row.interval), double(row.units), 10, 20, 0, 1, 0,
                                       double(row.buffer_length)}));

        EXPECT_DOUBLE_EQ(device.adc()->rate(), row.device_rate);
        EXPECT_DOUBLE_EQ(device.node()->rate(), row.device_rate);
        EXPECT_EQ(device.node()->name(), QStringLiteral("pico %1[usb1]").arg(row.variant));
        EXPECT_EQ(device.node()->id(), id);
        EXPECT_EQ(device.adc()->id(), id);
        ASSERT_EQ(device.adc()->count_ai(), channels);
        ASSERT_EQ(device.node()->count_ai(), channels);
        for (int i = 0; i < channels; ++i) {
            EXPECT_EQ(device.adc()->ai(i)->name(), QStringLiteral("intput %1").arg(i));
            EXPECT_DOUBLE_EQ(device.adc()->ai(i)->get_rate(), row.device_rate);
        }
        EXPECT_EQ(logged(starting), starting_lines + 1);
        // The started line may be logged after start() returns, so the test waits for it rather
        // than counting it at once.
        ASSERT_TRUE(plugin_device::wait_until([&] { return logged(started) == started_lines + 1; }));
        ASSERT_TRUE(wait_for_polls(1));

        EXPECT_TRUE(device.adc()->stop());
        // stops accumulates across rows because the log is not cleared between them.
        ++stops;
        EXPECT_FALSE(sim_ps2000a_is_open());
        const auto tail = names_of_calls();
        ASSERT_GE(tail.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(tail.end() - 2, tail.end()),
                  (std::vector<std::string>{"ps2000aStop", "ps2000aCloseUnit"}));
        EXPECT_EQ(args_of("ps2000aCloseUnit").back(), std::vector<double>{double(h)});
        EXPECT_EQ(logged(QStringLiteral("stopped")), stops);
        // Stopping leaves the status alone.
        EXPECT_EQ(device.status(), device::status_ok);
    }
}

TEST_F(usb_scope_device, first_start_sets_every_input_to_dc_5_v_and_a_restart_keeps_each_inputs_own)
{
    sim_ps2000a_set_variant("2405A");
    plugin_device device(type);
    ASSERT_TRUE(device.adc()->start(id, 1000.0));
    int h = opened_handle();
    // On the first start, each of the four inputs goes out as DC (coupling 1) at range code 8,
    // which the Range labels list as ±5 V.
    EXPECT_EQ(args_of("ps2000aSetChannel"), (std::vector<std::vector<double>>{
                                                set_channel(h, 0, 1, 8), set_channel(h, 1, 1, 8),
                                                set_channel(h, 2, 1, 8), set_channel(h, 3, 1, 8)}));

    auto input = device.adc()->ai(2);
    sim_ps2000a_clear_calls();
    // set_range returns false, yet range 3 still reaches the unit and the row, as the checks below
    // show.
    EXPECT_FALSE(set_range(device.adc(), 2, 3)) << "the base's answer, as other names get";
    EXPECT_TRUE(input->set_parameter(QStringLiteral("coupling"), 1));
    EXPECT_TRUE(input->is_coupling());
    // Coupling 1 on the input goes to the driver as coupling 0, which is AC, and it carries the
    // range 3 set just before.
    EXPECT_EQ(args_of("ps2000aSetChannel"),
              (std::vector<std::vector<double>>{set_channel(h, 2, 1, 3), set_channel(h, 2, 0, 3)}));
    EXPECT_EQ(shown_range(device.adc(), 2), 3);

    sim_ps2000a_clear_calls();
    // restart opens the unit anew, so the handle is read again. Input 2 keeps AC and range 3,
    // while the others get the first-start defaults once more.
    device.adc()->restart();
    h = opened_handle();
    EXPECT_EQ(args_of("ps2000aSetChannel"), (std::vector<std::vector<double>>{
                                                set_channel(h, 0, 1, 8), set_channel(h, 1, 1, 8),
                                                set_channel(h, 2, 0, 3), set_channel(h, 3, 1, 8)}));
    EXPECT_EQ(device.adc()->ai(2), input) << "the inputs of the first start stay";

    // The range goes with the input into the workspace and back.
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("channel"));
    input->save(element);
    EXPECT_EQ(element.attribute(QStringLiteral("range")), QStringLiteral("3"));
    const struct
    {
        const char* range;
        int kept;
    } loads[] = {{"5", 5}, {"12", 5}, {"-1", 5}, {"x", 5}, {nullptr, 5}, {"0", 0}};
    // Every load goes onto input 0, whose range is 5 after the first row. The codes 12 and -1, a
    // text, and a missing attribute all keep 5, while 0 is taken. Only the message for "12" is
    // checked.
    for (const auto& l : loads) {
        QDomElement e = document.createElement(QStringLiteral("channel"));
        if (l.range)
            e.setAttribute(QStringLiteral("range"), QString::fromLatin1(l.range));
        device.adc()->ai(0)->load(e);
        EXPECT_EQ(shown_range(device.adc(), 0), l.kept) << (l.range ? l.range : "no attribute");
    }
    EXPECT_EQ(log.lines_matching(QStringLiteral("range \"12\" is not valid, 5 kept")), 1);
}

TEST_F(usb_scope_device, counts_arrive_as_volts_interleaved_and_continuous_across_buffer_wrap)
{
    sim_ps2000a_set_content(1, sim_ps2000a_content::sine);
    plugin_device device(type);
    // 100 Hz: buffers of 50 samples, filled 13 at a time, so polls meet
    // their end at ever other places.
    start_in_volts(device, 100.0, 13);
    // At 100 Hz the buffers hold 50 samples. After four polls of 13, the 52nd sample lies 2 past
    // the end of a buffer, so reads cross the wrap.
    ASSERT_TRUE(device.wait_for_frames(40));

    // Polls that call no callback hand nothing on, not the last pass again.
    sim_ps2000a_set_callback(false);
    ASSERT_TRUE(wait_for_polls(3));
    sim_ps2000a_set_callback(true);
    ASSERT_TRUE(device.wait_for_frames(130));
    device.adc()->stop();

    const auto samples = device.samples();
    ASSERT_EQ(samples.size(), 2u);
    ASSERT_EQ(samples[0].size(), samples[1].size());
    for (std::size_t j = 0; j < 2; ++j)
        for (std::size_t k = 0; k < samples[j].size(); ++k)
            ASSERT_EQ(samples[j][k], double(sim_ps2000a_raw(int(j), k)) * 5.0 / full_count)
                << "channel " << j << " sample " << k;
}

TEST_F(usb_scope_device, a_full_count_reads_as_the_full_scale_of_the_inputs_range)
{
    sim_ps2000a_set_content(0, sim_ps2000a_content::constant, 32767);
    sim_ps2000a_set_content(1, sim_ps2000a_content::constant, -32767);
    plugin_device device(type);
    start_in_volts(device, 100.0, 10);
    const int h = opened_handle();
    const struct
    {
        int code;
        double volts;
    } rows[] = {{11, 50.0}, {0, 0.01}, {6, 1.0}, {8, 5.0}};
    // The codes follow the Range labels: 11 is ±50 V, 0 is ±10 mV, 6 is ±1 V and 8 is ±5 V. So a
    // constant 32767 reads as that many volts, while channel 1 stays at 8 and reads -5.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        set_range(device.adc(), 0, row.code);
        EXPECT_EQ(args_of("ps2000aSetChannel").back(), set_channel(h, 0, 1, row.code));
        EXPECT_EQ(shown_range(device.adc(), 0), row.code);
        const std::size_t before = device.frames();
        ASSERT_TRUE(device.wait_for_frames(before + 10));
        // The first block after the change may have been read before it.
        ASSERT_TRUE(device.wait_until([&] { return std::abs(device.samples()[0].back() - row.volts) < 1e-12; }));
        EXPECT_DOUBLE_EQ(device.samples()[0].back(), row.volts);
        EXPECT_EQ(device.samples()[1].back(), -5.0);
    }
    device.adc()->stop();
    EXPECT_EQ(device.status(), device::status_ok);
    const auto statuses = device.statuses();
    // No status_fail may appear anywhere in the history, not just at the end.
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), int(device::status_fail)), 0);
}

TEST_F(usb_scope_device, a_refused_range_keeps_the_old_one_and_a_refused_coupling_is_logged)
{
    plugin_device device(type);
    ASSERT_TRUE(device.adc()->start(id, 1000.0));
    const int h = opened_handle();
    const QJsonArray labels{"±10 mV", "±20 mV", "±50 mV", "±100 mV", "±200 mV", "±500 mV",
                            "±1 V",   "±2 V",   "±5 V",   "±10 V",   "±20 V",   "±50 V"};
    const QJsonObject row = device.adc()->ai(0)->settings().value(QStringLiteral("30_range")).toObject();
    EXPECT_EQ(row.value(QStringLiteral("type")).toString(), QStringLiteral("combobox"));
    EXPECT_EQ(row.value(QStringLiteral("label")).toString(), QStringLiteral("Range"));
    EXPECT_EQ(row.value(QStringLiteral("items")).toArray(), labels);
    EXPECT_EQ(device.adc()->ai(0)->settings().value(QStringLiteral("26_coupling")).toObject().value("items").toArray(),
              (QJsonArray{"AC/DC", "AC"}));

    // Refused, and the old range goes back without complaint.
    sim_ps2000a_refuse_range(0, 6);
    sim_ps2000a_clear_calls();
    set_range(device.adc(), 0, 6);
    EXPECT_EQ(args_of("ps2000aSetChannel"),
              (std::vector<std::vector<double>>{set_channel(h, 0, 1, 6), set_channel(h, 0, 1, 8)}));
    EXPECT_EQ(shown_range(device.adc(), 0), 8);
    EXPECT_EQ(logged(QStringLiteral("unable to set channel range")), 0);

    // Refused twice: logged with the second call's code.
    sim_ps2000a_fail("ps2000aSetChannel", 77);
    set_range(device.adc(), 0, 2);
    EXPECT_EQ(shown_range(device.adc(), 0), 8);
    EXPECT_EQ(logged(QStringLiteral("unable to set channel range. error_code: 77")), 1);

    // A code outside the table reaches neither the unit nor the input.
    sim_ps2000a_clear_calls();
    // 12 is one past the last of the twelve labels.
    set_range(device.adc(), 0, 12);
    EXPECT_TRUE(args_of("ps2000aSetChannel").empty());
    EXPECT_EQ(shown_range(device.adc(), 0), 8);

    // The coupling call is refused with 77, which is still in force; the logged text is spelled as
    // the device writes it.
    device.adc()->ai(1)->set_parameter(QStringLiteral("coupling"), 1);
    EXPECT_EQ(logged(QStringLiteral("unable to set channel counpling. error_code: 77")), 1);
    EXPECT_TRUE(device.adc()->ai(1)->is_coupling()) << "the flag keeps what it was given";

    // The unit streams on throughout.
    EXPECT_EQ(device.status(), device::status_ok);
    EXPECT_TRUE(sim_ps2000a_is_streaming());
    device.adc()->stop();
}

TEST_F(usb_scope_device, generator_rows_and_edits)
{
    plugin_device device(type);
    const auto settings = [&] {
        QJsonObject s;
        device.adc()->get_settings(s);
        return s;
    };
    const auto edit = [&](const char* name, const QVariant& value) {
        bool res = false;
        device.adc()->set_setting_value(QString::fromLatin1(name), value, res);
        return res;
    };
    const auto value_of = [&](const char* key) { return settings().value(QString::fromLatin1(key)).toObject().value("value"); };

    // Before a start no unit is open: the generator is refused and stays
    // off, and with a rate of 0 every frequency from 0.03 Hz on becomes 0.
    EXPECT_TRUE(edit("dac", true));
    // The edit still returns true; only the log line and the unchanged row show the refusal.
    EXPECT_EQ(logged(QStringLiteral("unable to set dac. error_code: %1").arg(sim_ps2000a_invalid_handle)), 1);
    EXPECT_FALSE(value_of("10_dac").toBool());
    EXPECT_TRUE(edit("freq", 100.0));
    // Argument 4 of ps2000aSetSigGenBuiltInV2 is the start frequency.
    EXPECT_EQ(args_of("ps2000aSetSigGenBuiltInV2").back().at(4), 0.0);
    EXPECT_TRUE(edit("freq", 0.01));
    EXPECT_EQ(args_of("ps2000aSetSigGenBuiltInV2").back().at(4), 0.03);
    EXPECT_EQ(device.status(), device::status_unset) << "no status before a start";

    ASSERT_TRUE(device.adc()->start(id, 3000.0));
    const int h = opened_handle();
    // While the generator is off, only the 10_dac row is offered.
    EXPECT_TRUE(settings().contains("10_dac"));
    for (const char* key : {"11_signal", "12_freq", "13_ampl", "14_offset"})
        EXPECT_FALSE(settings().contains(key)) << key;
    EXPECT_TRUE(edit("dac", true));
    EXPECT_TRUE(value_of("10_dac").toBool());
    const auto signal = settings().value("11_signal").toObject();
    EXPECT_EQ(signal.value("items").toArray(), (QJsonArray{"Sin", "Square", "Triangle", "Ramp up", "Ramp down", "SINC",
                                                           "GAUSSIAN", "Half sin", "DC voltage"}));
    EXPECT_EQ(settings().value("12_freq").toObject().value("label").toString(), QStringLiteral("Frequency, Hz"));
    EXPECT_EQ(settings().value("13_ampl").toObject().value("label").toString(), QStringLiteral("Amplitude V"));
    EXPECT_EQ(settings().value("14_offset").toObject().value("prec").toInt(), 6);
    // On: 1 V amplitude, sine, at the frequency set before.
    EXPECT_EQ(args_of("ps2000aSetSigGenBuiltInV2").back(),
              (std::vector<double>{double(h), 0, 2000000, 0, 0.03, 0.03, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    // At 3000 Hz asked, the unit runs at 1e6 / 333 Hz, and that rate caps the generator frequency.
    const double rate = 1e6 / 333.0;
    // Amplitude goes out as peak-to-peak microvolts, twice the volts, so 1.5 gives 3000000.
    // Amplitude is clamped to 0..2 V and offset to ±2 V. Offset keeps six decimals, so 0.1234564
    // gives 123456. Frequency runs from 0.03 Hz up to the device rate, and arguments 4 and 5 both
    // get it.
    const struct
    {
        const char* name;
        QVariant value;
        int arg;        // index among ps2000aSetSigGenBuiltInV2's arguments
        double sent;
        const char* key;
        double shown;
    } rows[] = {
        {"ampl", 1.5, 2, 3000000, "13_ampl", 1.5},
        {"ampl", 3.0, 2, 4000000, "13_ampl", 2.0},
        {"ampl", -1.0, 2, 0, "13_ampl", 0.0},
        // Half of one microvolt peak-to-peak shows as nothing.
        {"ampl", 0.0000005, 2, 1, "13_ampl", 0.0},
        {"ampl", 0.25, 2, 500000, "13_ampl", 0.25},
        {"offset", -2.5, 1, -2000000, "14_offset", -2.0},
        {"offset", 0.1234564, 1, 123456, "14_offset", 0.123456},
        {"freq", 0.01, 4, 0.03, "12_freq", 0.03},
        {"freq", 1e6, 4, rate, "12_freq", rate},
        {"freq", 50.5, 5, 50.5, "12_freq", 50.5},
        {"signal", 2, 3, 2, "11_signal", 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " " + row.value.toString().toStdString());
        EXPECT_TRUE(edit(row.name, row.value));
        EXPECT_EQ(args_of("ps2000aSetSigGenBuiltInV2").back().at(std::size_t(row.arg)), row.sent);
        EXPECT_DOUBLE_EQ(value_of(row.key).toDouble(), row.shown);
    }
    // An unknown name is refused, a non-number is refused, and data_block is passed to the base
    // class, which accepts it.
    EXPECT_FALSE(edit("volume", 1.0));
    EXPECT_FALSE(edit("ampl", QStringLiteral("loud"))) << "not a number: nothing changes";
    EXPECT_TRUE(edit("data_block", 0.2)) << "the base's own setting";

    // Off: the unit gets a peak-to-peak of 0 and the rows go.
    EXPECT_TRUE(edit("dac", false));
    // Switching off sends a peak-to-peak of 0 rather than another kind of call.
    EXPECT_EQ(args_of("ps2000aSetSigGenBuiltInV2").back().at(2), 0.0);
    EXPECT_FALSE(settings().contains("12_freq"));

    // A wave the unit does not know: refused, logged and switched off.
    EXPECT_TRUE(edit("dac", true));
    // Wave 42 is refused with sim_ps2000a_invalid_argument; the device then turns the generator
    // off and drops its rows.
    EXPECT_TRUE(edit("signal", 42));
    EXPECT_EQ(logged(QStringLiteral("unable to set dac. error_code: %1").arg(sim_ps2000a_invalid_argument)), 1);
    EXPECT_FALSE(value_of("10_dac").toBool());
    EXPECT_FALSE(settings().contains("11_signal"));
    EXPECT_EQ(device.status(), device::status_ok);

    // Nothing of it is kept: a new device starts at the initial values.
    device.adc()->stop();
    plugin_device again(type);
    ASSERT_TRUE(again.adc()->start(id, 3000.0));
    bool res = false;
    again.adc()->set_setting_value(QStringLiteral("dac"), true, res);
    // A fresh device sends the initial 100 Hz, which now stays unclipped because the unit runs at
    // about 3003 Hz.
    EXPECT_EQ(args_of("ps2000aSetSigGenBuiltInV2").back(),
              (std::vector<double>{double(opened_handle()), 0, 2000000, 0, 100, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(usb_scope_device, a_start_that_fails_at_any_step_closes_the_unit_for_the_next)
{
    const struct
    {
        const char* step;
        std::function<void()> fault;
        double rate;
        QString line;
    } rows[] = {
        {"absent", [] { sim_ps2000a_set_absent(true); }, 1000.0, "unable to open device. error_code: 1"},
        {"busy", [] { sim_ps2000a_set_busy(true); }, 1000.0, "unable to open device. error_code: 2"},
        {"info", [] { sim_ps2000a_fail("ps2000aGetUnitInfo", 41); }, 1000.0,
         "unable to get device info. error_code: 41"},
        {"no inputs", [] { sim_ps2000a_set_variant("2X04A"); }, 1000.0, "unable to get device info"},
        {"zero inputs", [] { sim_ps2000a_set_variant("2004A"); }, 1000.0, "unable to get device info"},
        {"channel", [] { sim_ps2000a_fail("ps2000aSetChannel", 42); }, 1000.0,
         "unable to set channel info. error_code: 42"},
        {"buffer", [] { sim_ps2000a_fail("ps2000aSetDataBuffer", 43); }, 1000.0,
         "unable to set data buffer. error_code: 43"},
        {"streaming", [] { sim_ps2000a_fail("ps2000aRunStreaming", 44); }, 1000.0,
         "unable to start streaming. error_code: 44"},
        // Ten seconds of two inputs at 20 MHz exceed the largest ring.
        {"ring", [] {}, 20e6, "unable to start streaming. the rate is too high"},
        {"beyond 1 GHz", [] {}, 2e9, "unable to start streaming. the rate is too high"},
        // Asked 12 MHz, the unit streams at 20 MHz: the ring refuses it.
        {"ring at the rate in use", [] { sim_ps2000a_set_used_interval(50); }, 12e6, "unable to start streaming. the rate is too high"},
    };
    plugin_device device(type);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.step);
        // Resetting before each row clears the previous fault, so each row applies only its own.
        // seen and lines record how far the history and the log had got.
        sim_ps2000a_reset();
        row.fault();
        const std::size_t seen = device.statuses().size();
        const int lines = logged(row.line);
        EXPECT_FALSE(device.adc()->start(id, row.rate));
        EXPECT_EQ(device.status(), device::status_fail);
        auto statuses = device.statuses();
        statuses.erase(statuses.begin(), statuses.begin() + std::ptrdiff_t(seen));
        // Each failed start adds exactly status_init followed by status_fail.
        EXPECT_EQ(statuses, (std::vector<int>{device::status_init, device::status_fail}));
        EXPECT_EQ(logged(row.line), lines + 1);
        EXPECT_FALSE(sim_ps2000a_is_open());
        EXPECT_FALSE(device.adc()->isRunning());

        // With the fault gone the next start opens the unit.
        sim_ps2000a_reset();
        ASSERT_TRUE(device.adc()->start(id, 1000.0));
        EXPECT_EQ(device.status(), device::status_ok);
        device.adc()->stop();
    }
}

TEST_F(usb_scope_device, reprogramming_waits_for_the_loop_to_leave_the_driver)
{
    sim_ps2000a_set_variant("2405A");
    plugin_device device(type);
    ASSERT_TRUE(device.adc()->start(id, 10000.0));
    // Each poll lingers in the driver; every tenth edit is made while the
    // loop is in there, the others whenever they come.
    sim_ps2000a_set_poll_time(std::chrono::milliseconds(20));
    ASSERT_TRUE(device.wait_for_frames(1000));

    std::mt19937 random(200);
    bool res = false;
    for (int i = 0; i < 200; ++i) {
        if (i % 10 == 0) {
            // On every tenth edit the test first waits until a poll is in the driver, so that edit
            // has to wait for the loop to leave.
            ASSERT_TRUE(device.wait_until([] { return sim_ps2000a_in_poll(); }));
        }
        const int channel = int(random() % 4);
        switch (i % 3) {
        case 0:
            set_range(device.adc(), channel, int(random() % 12));
            break;
        case 1:
            device.adc()->ai(channel)->set_parameter(QStringLiteral("coupling"), int(random() % 2));
            break;
        default:
            device.adc()->set_setting_value(QStringLiteral("ampl"), double(random() % 200) / 100.0, res);
        }
    }
    // The driver must never have seen two calls overlap, even with edits arriving mid-poll.
    EXPECT_EQ(sim_ps2000a_overlapping_calls(), 0);
    EXPECT_EQ(device.status(), device::status_ok);
    const std::size_t before = device.frames();
    ASSERT_TRUE(device.wait_for_frames(before + 1000)) << "streaming goes on";

    // A suspension asked for by the tree holds the loop out of the driver
    // until the next reprogramming, which clears it.
    Q_EMIT device.node()->suspend(true);
    const int polls = sim_ps2000a_polls();
    set_range(device.adc(), 0, 8);
    // More than one new poll after the range change shows that the reprogramming cleared the
    // suspension and the loop is back in the driver.
    ASSERT_TRUE(device.wait_until([&] { return sim_ps2000a_polls() > polls + 1; }));
    device.adc()->stop();
}

TEST_F(usb_scope_device, a_reprogramming_that_cannot_stream_again_fails_the_running_device_only)
{
    plugin_device device(type);
    sim_ps2000a_fail("ps2000aRunStreaming", 44);
    bool res = false;
    // No unit is running yet, so this edit starts no streaming, and neither the status nor the log
    // changes.
    device.adc()->set_setting_value(QStringLiteral("offset"), 0.5, res);
    EXPECT_EQ(device.status(), device::status_unset);
    EXPECT_EQ(logged(QStringLiteral("unable to start streaming")), 0);

    // A code of 0 lets ps2000aRunStreaming succeed again for this start.
    sim_ps2000a_fail("ps2000aRunStreaming", 0);
    ASSERT_TRUE(device.adc()->start(id, 1000.0));
    sim_ps2000a_fail("ps2000aRunStreaming", 45);
    // The range change reprograms the running unit. With RunStreaming failing with 45, the device
    // goes to status_fail and stops streaming, and stop still closes the unit afterwards.
    set_range(device.adc(), 0, 7);
    EXPECT_EQ(device.status(), device::status_fail);
    EXPECT_EQ(logged(QStringLiteral("unable to start streaming. error_code: 45")), 1);
    EXPECT_FALSE(sim_ps2000a_is_streaming());
    device.adc()->stop();
    EXPECT_FALSE(sim_ps2000a_is_open());
}

TEST_F(usb_scope_device, the_nodes_requests_start_and_stop_it)
{
    plugin_device device(type);
    device.request_start(id, 2000.0);
    EXPECT_EQ(device.status(), device::status_ok);
    EXPECT_TRUE(device.node()->is_running());
    ASSERT_TRUE(device.wait_for_frames(200));
    // A start of a running device starts it over.
    device.request_start(id, 1000.0);
    EXPECT_EQ(device.status(), device::status_ok);
    EXPECT_EQ(device.node()->rate(), 1000.0);
    // Two OpenUnit calls show that the second request closed the unit and opened it again.
    EXPECT_EQ(args_of("ps2000aOpenUnit").size(), 2u);
    device.request_stop();
    EXPECT_FALSE(device.node()->is_running());
    EXPECT_FALSE(sim_ps2000a_is_open());
}

// Whatever the unit calls itself: a start either takes the channel count
// from the variant's second character or fails and leaves the unit closed.
TEST_F(usb_scope_device, any_variant_text_starts_or_fails_cleanly)
{
    std::mt19937 random(36);
    plugin_device device(type);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int started = 0;
    for (int round = 0; round < 150 && std::chrono::steady_clock::now() < deadline; ++round) {
        // Each variant is 0 to 99 bytes long: about a quarter are digits, and the rest are any
        // byte, zero included.
        std::string variant(random() % 100, '\0');
        for (auto& c : variant)
            c = char(random() % 4 == 0 ? '0' + random() % 10 : random() % 256);
        SCOPED_TRACE(round);
        sim_ps2000a_set_variant(variant);
        // The expected name is the text up to the first zero byte, cut to 79 characters.
        const std::string seen = variant.substr(0, std::min(variant.find('\0'), std::size_t(79)));
        // A start succeeds only when the second character is a digit from 1 to 9, and that digit's
        // value is the input count.
        const int count = seen.size() > 1 && seen[1] >= '0' && seen[1] <= '9' ? seen[1] - '0' : 0;
        const bool ok = device.adc()->start(id, 1000.0);
        ASSERT_EQ(ok, count > 0);
        if (ok) {
            ++started;
            EXPECT_EQ(device.adc()->count_ai(), count);
            EXPECT_EQ(device.node()->count_ai(), count);
            EXPECT_EQ(device.node()->name(),
                      QStringLiteral("pico ") + QString::fromLatin1(seen.data(), qsizetype(seen.size())) +
                          QStringLiteral("[usb1]"));
            device.adc()->stop();
        } else {
            EXPECT_EQ(device.status(), device::status_fail);
        }
        EXPECT_FALSE(sim_ps2000a_is_open());
    }
    EXPECT_GT(started, 0);
}

// Whatever count and start index the driver reports, the device hands on
// only what lies in its buffers.
TEST_F(usb_scope_device, callback_arguments_beyond_the_buffers_are_cut_at_their_end)
{
    plugin_device device(type);
    // 100 Hz: buffers of 50 samples; the unit produces nothing by itself.
    start_in_volts(device, 100.0, 0);
    // A count of 1000000 from index 10 is cut to the 40 samples between 10 and the buffer's end at
    // 50.
    sim_ps2000a_force_callback(1000000, 10);
    ASSERT_TRUE(device.wait_for_frames(40));
    // A start index of 4000000000 lies past the buffer, so nothing is handed on; waiting two polls
    // lets the callback happen.
    sim_ps2000a_force_callback(5, 4000000000u);
    ASSERT_TRUE(wait_for_polls(2));
    // A count of -3 is not positive and hands on nothing.
    sim_ps2000a_force_callback(-3, 0);
    ASSERT_TRUE(wait_for_polls(2));
    // Ten more samples from index 0 bring the total to exactly 50, and the final count checks that
    // nothing else slipped in.
    sim_ps2000a_force_callback(10, 0);
    ASSERT_TRUE(device.wait_for_frames(50));
    ASSERT_TRUE(wait_for_polls(2));
    device.adc()->stop();
    EXPECT_EQ(device.frames(), 50u);
}
