// The networked ADC device through the registry, from bin/hw, against the
// simulated cluster of the ADC library.

#include "adcrack_fixture.h"
#include "harness/qt_messages.h"

#include "ADC/clusterStateStructure.h"
#include "hw/adc.h"
#include "hw/analog_input.h"
#include "hw/hw.h"

#include "core/device.h"
#include "core/device_lock.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QPluginLoader>
#include <QtXml/QDomDocument>

#include <atomic>
#include <memory>

using namespace varn;
using namespace varn::test;

namespace {

// The count comes from the device node, and each name from the channel the adc hands out for that
// index.
QStringList channel_names(hw::adc* adc)
{
    QStringList names;
    for (int i = 0; i < adc->varn_device()->count_ai(); ++i)
        names << adc->ai(i)->name();
    return names;
}

// Every delivered sample of channel c is what the cluster read on that
// port, frame after frame from the first one, through the channel's default
// sensitivity.
::testing::AssertionResult values_in_order(const std::vector<std::vector<double>>& samples, int per_unit)
{
    // c runs over all units. per_unit is the number of ports plus the pulse input, so c / per_unit
    // is the unit and c % per_unit is the port. For example, channel 7 with per_unit 5 is unit 1,
    // port 2. Dividing by 0.001 applies the default sensitivity. Counting frames from 0 means a
    // skipped or repeated frame shows up as a mismatch.
    for (std::size_t c = 0; c < samples.size(); ++c)
        for (std::size_t frame = 0; frame < samples[c].size(); ++frame) {
            const double expected = sim_adc_value(int(c) / per_unit, int(c) % per_unit, frame) / 0.001;
            if (std::abs(samples[c][frame] - expected) > 1e-6)
                return ::testing::AssertionFailure() << "channel " << c << " frame " << frame << ": "
                                                     << samples[c][frame] << " != " << expected;
        }
    return ::testing::AssertionSuccess();
}

// Gives a cluster with the given number of inputs per unit, with or without a pulse input, at the
// given rate (1000 by default). All other fields keep sim_adc_cluster's defaults.
sim_adc_cluster rack(int inputs, bool pulse, int rate = 1000)
{
    sim_adc_cluster c;
    c.inputs_per_unit = inputs;
    c.has_pulse = pulse;
    c.rate = rate;
    return c;
}

} // namespace

TEST_F(adcrack, registry_makes_it_from_the_program_folder_without_a_parent)
{
    // The registry scans the default directory and loads the plugin from there. It has no parent
    // of its own.
    hw::hw registry(hw::hw::default_directory(), nullptr);
    ASSERT_TRUE(registry.adcs().contains(type));
    QObject parent;
    // A parent is passed in, yet the device must come back without one. The unique_ptr is then its
    // only owner.
    std::unique_ptr<hw::adc> adc(registry.create_adc(type, &parent));
    ASSERT_NE(adc, nullptr);
    EXPECT_EQ(adc->parent(), nullptr) << "the caller owns the device";
    EXPECT_EQ(adc->type(), type);
    EXPECT_STREQ(adc->metaObject()->className(), "ADCRack_device");
    EXPECT_FALSE(adc->is_support_dac());
    EXPECT_EQ(adc->count_ai(), 0);

    // VARN_ADCRACK_PLUGIN is the build's path to the plugin. Its file must lie in the folder the
    // registry scans, and its metadata must carry the IID, class name and "adc" key that the
    // registry matches.
    QPluginLoader loader(QStringLiteral(VARN_ADCRACK_PLUGIN));
    EXPECT_EQ(QFileInfo(loader.fileName()).fileName(), QStringLiteral("ADCRack.so"));
    EXPECT_EQ(QFileInfo(loader.fileName()).absolutePath(), QDir(hw::hw::default_directory()).absolutePath());
    const QJsonObject meta = loader.metaData();
    EXPECT_EQ(meta.value("IID").toString(), QStringLiteral("zandrel.hardware"));
    EXPECT_EQ(meta.value("className").toString(), QStringLiteral("ADCRack"));
    EXPECT_EQ(meta.value("MetaData").toObject().value("Keys").toArray(), (QJsonArray{"adc"}));
}

// The rows show how an id is read. A number is a single unit, and 70000 arrives as 70000 - 65536 =
// 4464. A name gives unit 0 plus an address event. A range expands in either direction, and its
// first unit is the master. Empty items between commas are skipped. Malformed or too-long ranges
// are refused. An empty id is accepted but makes no connection.
TEST_F(adcrack, the_id_chooses_the_connection_and_a_stop_always_ends_the_thread)
{
    const struct
    {
        const char* id;
        bool accepted;
        std::string made; // the wrapper as the library saw it made; empty: none
        std::string address;
    } rows[] = {
        {"5", true, "single 5", ""},
        {"70000", true, "single 4464", ""},
        {"unitA", true, "single 0", "address unitA"},
        {"1-4", true, "master 1 1,2,3,4", ""},
        {"4-1", true, "master 4 4,3,2,1", ""},
        {"3-3", true, "master 3 3", ""},
        {"1,3-5", true, "master 1 1,3,4,5", ""},
        {"1, 2", true, "master 1 1,2", ""},
        {"1,,2", true, "master 1 1,2", ""},
        {"a,b", true, "master 0 a,b", "address a"},
        {"", true, "", ""},
        {"1-", false, "", ""},
        {"-", false, "", ""},
        {"a-b", false, "", ""},
        {"1--3", false, "", ""},
        {",", false, "", ""},
        {"0-70000", false, "", ""},
        {"1-1000", false, "", ""},
        {"0-2000000000", false, "", ""},
    };
    plugin_device device(type);
    ASSERT_NE(device.adc(), nullptr);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        // An earlier acquisition runs when the id arrives.
        sim_adc_reset();
        // Each row starts id "7" and waits until it runs, so the row's id must replace a live
        // acquisition rather than a stopped one.
        ASSERT_TRUE(device.adc()->start(QStringLiteral("7"), 0));
        ASSERT_TRUE(device.wait_until([] { return has_event("start"); }));
        // Clearing the event log here leaves only the events caused by the row's id.
        sim_adc_reset();
        EXPECT_EQ(device.adc()->start(QString::fromLatin1(row.id), 0), row.accepted);
        // Right after start the status is 1, whether the id was accepted or not.
        EXPECT_EQ(device.status(), 1);
        if (!row.made.empty()) {
            ASSERT_TRUE(device.wait_until([] { return has_event("start"); }));
            const auto events = sim_adc_events();
            ASSERT_FALSE(events.empty());
            // The earlier connection ended first.
            EXPECT_EQ(events.front(), "stop");
            EXPECT_TRUE(has_event(row.made));
            EXPECT_EQ(has_event(row.address), !row.address.empty());
        } else {
            // A refused or empty id leaves no acquisition thread behind.
            EXPECT_TRUE(device.adc()->isFinished() || !device.adc()->isRunning());
        }
        // Stop runs after every row, and must also release any wrapper the row made.
        device.adc()->stop();
        EXPECT_FALSE(device.adc()->isRunning());
        if (!row.made.empty()) {
            EXPECT_TRUE(has_event("deleted"));
        }
    }
}

TEST_F(adcrack, two_units_deliver_every_port_on_its_own_channel_in_order)
{
    // port_modes is indexed by channel across both units: entry 0 turns on iepe and coupling, and
    // entry 6 turns on coupling only. The empty entries leave both off. Two units of 4 inputs with
    // a pulse each give 10 channels.
    auto cluster = rack(4, true);
    cluster.port_modes = {{true, true}, {}, {}, {}, {}, {}, {false, true}};
    plugin_device device(type);
    ASSERT_TRUE(start_streaming(device, QStringLiteral("1-2"), cluster, 10));
    EXPECT_EQ(channel_names(device.adc()),
              (QStringList{"1 [ 0 ]", "1 [ 1 ]", "1 [ 2 ]", "1 [ 3 ]", "1 [ pulse ]", "2 [ 0 ]", "2 [ 1 ]", "2 [ 2 ]",
                           "2 [ 3 ]", "2 [ pulse ]"}));
    EXPECT_EQ(device.node()->name(), QStringLiteral("sim rack"));
    EXPECT_DOUBLE_EQ(device.node()->rate(), 1000.0);
    EXPECT_DOUBLE_EQ(device.adc()->ai(9)->get_rate(), 1000.0);
    // The cluster's port modes reach the channels and do not go back.
    EXPECT_TRUE(device.adc()->ai(0)->is_iepe());
    EXPECT_TRUE(device.adc()->ai(0)->is_coupling());
    EXPECT_FALSE(device.adc()->ai(6)->is_iepe());
    EXPECT_TRUE(device.adc()->ai(6)->is_coupling());
    EXPECT_FALSE(device.adc()->ai(1)->is_coupling());
    // Modes read from the cluster are only applied to the channels; none are sent back.
    EXPECT_TRUE(sim_adc_port_mode_calls().empty());

    ASSERT_TRUE(device.wait_for_frames(300));
    // A read that fails brings nothing, and no frame is lost by it.
    sim_adc_fail_run(true);
    const int runs = sim_adc_run_calls();
    ASSERT_TRUE(device.wait_until([&] { return sim_adc_run_calls() > runs + 5; }));
    sim_adc_fail_run(false);
    ASSERT_TRUE(device.wait_for_frames(device.frames() + 300));
    // The per-unit count is 5: four ports and the pulse input.
    EXPECT_TRUE(values_in_order(device.samples(), 5));
    EXPECT_EQ(device.lost_buffers(), 0);
}

TEST_F(adcrack, a_configuration_array_names_calibrates_and_sends_each_port_mode_once)
{
    // Entries are matched by portNumber, and a missing portNumber means port 0. Port 3 is past the
    // last of the three channels (0 to 2). Port -1 and the bare number 7 are not applied to any
    // channel and send no port mode.
    const QJsonArray config{
        QJsonObject{{"portNumber", 1}, {"name", "shaft X"}, {"color", 0xff0000}, {"sensitivity", 2.0},
                    {"offset", 0.5}, {"gain", 3.0}, {"inverse", true}, {"reference", 4.0}, {"scale", 5.0},
                    {"unit", "um"}, {"iepe", true}, {"coupling", false}},
        QJsonObject{},
        QJsonObject{{"portNumber", 3}, {"name", "past the last"}},
        QJsonObject{{"portNumber", -1}, {"name", "negative"}},
        QJsonValue(7),
    };
    plugin_device device(type);
    device.adc()->set_config(config);
    // A single unit with 2 inputs and a pulse gives 3 channels.
    ASSERT_TRUE(start_streaming(device, QStringLiteral("5"), rack(2, true), 3));
    const auto* shaft = device.adc()->ai(1);
    EXPECT_EQ(shaft->name(), QStringLiteral("shaft X"));
    EXPECT_EQ(shaft->color(), 0xff0000);
    EXPECT_DOUBLE_EQ(shaft->sensitivity(), 2.0);
    EXPECT_DOUBLE_EQ(shaft->offset(), 0.5);
    EXPECT_DOUBLE_EQ(shaft->gain(), 3.0);
    EXPECT_TRUE(shaft->is_inverting());
    EXPECT_DOUBLE_EQ(shaft->reference(), 4.0);
    EXPECT_DOUBLE_EQ(shaft->scale(), 5.0);
    EXPECT_EQ(shaft->unit(), QStringLiteral("um"));
    EXPECT_TRUE(shaft->is_iepe());
    EXPECT_FALSE(shaft->is_coupling());
    // An entry without keys is port 0 with every default.
    const auto* plain = device.adc()->ai(0);
    EXPECT_EQ(plain->name(), QString());
    EXPECT_DOUBLE_EQ(plain->sensitivity(), 1.0);
    EXPECT_DOUBLE_EQ(plain->gain(), 1.0);
    EXPECT_DOUBLE_EQ(plain->reference(), 1.0);
    EXPECT_EQ(plain->unit(), QString());
    EXPECT_EQ(device.adc()->ai(2)->name(), QStringLiteral("input 2")) << "no entry names it";
    // Only the two entries that reached a channel send a port mode, in the array's order: port 1
    // first, then port 0.
    const auto calls = sim_adc_port_mode_calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].port, 1);
    EXPECT_FALSE(calls[0].coupling);
    EXPECT_TRUE(calls[0].iepe);
    EXPECT_EQ(calls[1].port, 0);
}

TEST_F(adcrack, single_mode_names_ports_and_the_last_one_pulse)
{
    plugin_device device(type);
    // In single mode the names are "input [n]" per port, and the last channel is "pulse".
    ASSERT_TRUE(start_streaming(device, QStringLiteral("5"), rack(2, true), 3));
    EXPECT_EQ(channel_names(device.adc()), (QStringList{"input [0]", "input [1]", "pulse"}));
    device.adc()->stop();
    // One port with a pulse flag is no pulse input.
    plugin_device lone(type);
    // A unit with 0 inputs and a pulse flag still yields exactly one channel, and it is named as
    // an input.
    ASSERT_TRUE(start_streaming(lone, QStringLiteral("6"), rack(0, true), 1));
    EXPECT_EQ(channel_names(lone.adc()), (QStringList{"input [0]"}));
}

TEST_F(adcrack, the_cluster_state_pauses_and_resumes_reading_and_a_new_channel_set_rebuilds)
{
    qt_messages messages;
    plugin_device device(type);
    ASSERT_TRUE(start_streaming(device, QStringLiteral("1,2"), rack(4, true), 10));
    ASSERT_TRUE(device.wait_for_frames(100));

    // State 3 is not streaming: the status follows it, reading stops and the thread keeps running.
    sim_adc_announce_state(3);
    ASSERT_TRUE(device.wait_for_status(3));
    const int runs = sim_adc_run_calls();
    const int turns = sim_adc_turns();
    ASSERT_TRUE(device.wait_until([&] { return sim_adc_turns() > turns + 20; }));
    // One extra run call is allowed for a read already under way when the state arrived.
    EXPECT_LE(sim_adc_run_calls(), runs + 1) << "no reading while the cluster is not streaming";
    EXPECT_TRUE(device.adc()->isRunning());

    sim_adc_announce_state(2);
    ASSERT_TRUE(device.wait_for_status(2));
    ASSERT_TRUE(device.wait_for_frames(device.frames() + 200));
    // The values still match from frame 0, so the pause skipped no frames.
    EXPECT_TRUE(values_in_order(device.samples(), 5));

    // The same channel set again: every port's mode goes to the cluster
    // once more, the channels stay as they are.
    device.adc()->ai(3)->set_coupling(true);
    const QStringList names = channel_names(device.adc());
    const auto* first = device.adc()->ai(0);
    // This is the same set the device already has: 2 units of 4 inputs with a pulse. The modes of
    // all 10 channels are sent in port order, and only port 3 has coupling.
    sim_adc_announce_channels(4, true);
    ASSERT_TRUE(device.wait_until([] { return sim_adc_port_mode_calls().size() == 10; }));
    const auto calls = sim_adc_port_mode_calls();
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(calls[std::size_t(i)].port, i);
        EXPECT_EQ(calls[std::size_t(i)].coupling, i == 3);
    }
    EXPECT_EQ(channel_names(device.adc()), names);
    // The pointer is unchanged, so the channel objects were kept, not rebuilt.
    EXPECT_EQ(device.adc()->ai(0), first);

    // Another channel set: new channels, named anew, fed at once.
    sim_adc_announce_channels(1, false);
    ASSERT_TRUE(device.wait_until([&] { return device.node()->count_ai() == 2; }));
    EXPECT_EQ(channel_names(device.adc()), (QStringList{"1 [ 0 ]", "2 [ 0 ]"}));
    EXPECT_EQ(messages.debug_containing(QStringLiteral("[ADCRack][1,2] count_ai_OLD [10] != count_ai_NEW [2]")).size(),
              1);
    std::atomic<int> blocks{0};
    std::atomic<bool> right_ports{true};
    QObject receiver;
    {
        // The device delivers already: a direct handler joins under its lock.
        device_lock lock(device.node());
        // Each delivered value scaled by 0.001 must have the whole part of sim_adc_value(c, 0, 0).
        // This shows each new channel reads its own unit's port 0.
        QObject::connect(device.node(), &device::recieved_data, &receiver, [&] {
            for (int c = 0; c < 2; ++c)
                for (double v : *device.node()->ai(std::size_t(c)))
                    if (std::floor(v * 0.001 + 1e-9) != sim_adc_value(c, 0, 0))
                        right_ports = false;
            ++blocks;
        }, Qt::DirectConnection);
    }
    ASSERT_TRUE(device.wait_until([&] { return blocks.load() >= 3; }));
    {
        device_lock lock(device.node());
        // Disconnecting under the lock ensures that no handler is running when the receiver and
        // the captured locals go out of scope.
        QObject::disconnect(device.node(), nullptr, &receiver, nullptr);
    }
    EXPECT_TRUE(right_ports.load());
}

TEST_F(adcrack, a_new_rate_alone_reaches_the_channels_and_the_ring)
{
    plugin_device device(type);
    ASSERT_TRUE(start_streaming(device, QStringLiteral("5"), rack(2, false), 2));
    std::atomic<std::size_t> block{0};
    QObject receiver;
    {
        device_lock lock(device.node());
        QObject::connect(device.node(), &device::recieved_data, &receiver,
                         [&] { block = device.node()->ai(0)->size(); }, Qt::DirectConnection);
    }
    // At rate 1000 a block is 100 samples, which is 0.1 s per channel.
    ASSERT_TRUE(device.wait_until([&] { return block.load() == 100; }));
    // Only the rate changes. The channel set stays the same, and the block grows to 200 samples.
    sim_adc_announce_rate(2000);
    ASSERT_TRUE(device.wait_until([&] { return block.load() == 200; })) << "a block of 0.1 s at the new rate";
    EXPECT_DOUBLE_EQ(device.adc()->ai(1)->get_rate(), 2000.0);
    EXPECT_DOUBLE_EQ(device.adc()->rate(), 2000.0);
    EXPECT_DOUBLE_EQ(device.node()->rate(), 2000.0);
    // The lock is held until the end of the test so the disconnect cannot race a delivery.
    device_lock lock(device.node());
    QObject::disconnect(device.node(), nullptr, &receiver, nullptr);
}

TEST_F(adcrack, a_read_of_another_channel_set_is_dropped_not_rotated)
{
    qt_messages messages;
    plugin_device device(type);
    ASSERT_TRUE(start_streaming(device, QStringLiteral("5"), rack(2, true), 3));
    ASSERT_TRUE(device.wait_for_frames(50));
    // Seven values do not split into whole frames of 3 channels. The read is dropped with a debug
    // message, rather than shifting later values onto the wrong channels.
    sim_adc_hand_out({1, 2, 3, 4, 5, 6, 7});
    ASSERT_TRUE(device.wait_until([&] {
        return !messages.debug_containing(QStringLiteral("[ADCRack][5] read of 7 values dropped")).isEmpty();
    }));
    ASSERT_TRUE(device.wait_for_frames(device.frames() + 200));
    // Values still match frame by frame from the first one, so no channel was rotated by the
    // dropped read.
    EXPECT_TRUE(values_in_order(device.samples(), 3));
}

TEST_F(adcrack, restart_only_sends_the_port_modes_again)
{
    plugin_device device(type);
    ASSERT_TRUE(start_streaming(device, QStringLiteral("5"), rack(2, false), 2));
    // Coupling value 2 is sent as coupling on. iepe stays on, as it was.
    device.adc()->ai(1)->set_parameter(QStringLiteral("coupling"), 2);
    auto calls = sim_adc_port_mode_calls();
    ASSERT_EQ(calls.size(), 1u) << "a channel's mode goes to the cluster";
    EXPECT_EQ(calls[0].port, 1);
    EXPECT_TRUE(calls[0].coupling);
    EXPECT_TRUE(calls[0].iepe);
    // Restart sends the mode of every channel again, in port order, without stopping the
    // connection.
    device.adc()->restart();
    calls = sim_adc_port_mode_calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].port, 0);
    EXPECT_EQ(calls[2].port, 1);
    EXPECT_TRUE(calls[2].iepe);
    EXPECT_FALSE(has_event("stop"));
    EXPECT_TRUE(device.adc()->isRunning());
}

TEST_F(adcrack, stop_ends_the_connection_then_releases_it)
{
    const struct
    {
        const char* id;
        std::vector<std::string> tail;
    } rows[] = {
        {"1-3", {"stop", "destroySlaves", "deleted"}},
        {"5", {"stop", "deleted"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        sim_adc_reset();
        plugin_device device(type);
        // Each unit has 1 input and no pulse, so "1-3" gives 3 channels and "5" gives 1.
        ASSERT_TRUE(start_streaming(device, QString::fromLatin1(row.id), rack(1, false), row.tail.size() == 3 ? 3 : 1));
        EXPECT_TRUE(device.adc()->stop());
        EXPECT_FALSE(device.adc()->isRunning());
        const auto events = sim_adc_events();
        ASSERT_GE(events.size(), row.tail.size());
        // Only the last events are compared. In master mode destroySlaves comes between stop and
        // deleted.
        EXPECT_EQ(std::vector<std::string>(events.end() - std::ptrdiff_t(row.tail.size()), events.end()), row.tail);
    }
}

TEST_F(adcrack, a_workspace_keeps_the_cluster_channel_count)
{
    plugin_device device(type);
    ASSERT_TRUE(start_streaming(device, QStringLiteral("5"), rack(4, false), 4));
    QDomDocument doc;
    QDomElement element = doc.createElement(QStringLiteral("device"));
    element.setAttribute(QStringLiteral("count_ai"), 8);
    element.setAttribute(QStringLiteral("uuid"), QStringLiteral("{00000000-0000-0000-0000-000000000001}"));
    // The saved count of 8 is ignored, and the 4 channels the cluster reported stay.
    Q_EMIT device.node()->load_device(element);
    EXPECT_EQ(device.adc()->count_ai(), 4);
    QDomElement saved = doc.createElement(QStringLiteral("device"));
    Q_EMIT device.node()->save_device(saved);
    EXPECT_EQ(saved.attribute(QStringLiteral("type")), type);
    EXPECT_EQ(saved.attribute(QStringLiteral("count_ai")), QStringLiteral("4"));
    // The uuid read from the workspace is written back unchanged, together with the type and the
    // cluster's channel count.
    EXPECT_EQ(saved.attribute(QStringLiteral("uuid")), QStringLiteral("{00000000-0000-0000-0000-000000000001}"));
}
