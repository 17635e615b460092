// The streamer device, loaded from bin/hw through the registry, against a
// simulated streamer on 127.0.0.1.
#include "harness/plugin_device.h"
#include "harness/qt_messages.h"
#include "simulator/streamer_simulator.h"
#include "support/log_capture.h"

#include "hw/adc.h"

#include "core/analog_data.h"
#include "core/device.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QResource>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkProxy>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

using namespace varn;
using namespace varn::test;

namespace {

const QString type = QStringLiteral("ADCFlow");

QByteArray json(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

class adcflow_device : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        ASSERT_NE(device.adc(), nullptr);
        // Records the text on every change, so short-lived texts such as "Config success" are not
        // missed between polls. Using receiver as the context object ends the connection together
        // with the fixture.
        QObject::connect(device.node(), &data_model_node::parameter_changed, &receiver, [this](const QString& name) {
            if (name == QLatin1String("streamer_info"))
                infos.append(info());
        });
    }

    // Blocks of one frame at 1000 Hz, in a ring of 10000 frames: every
    // frame reaches the channels as soon as the ring has it.
    void one_frame_blocks() { device.adc()->set_data_block(0.001); }

    QString info() const
    {
        QJsonObject settings;
        device.adc()->get_settings(settings);
        // The text lives under the key "0_streamer_info" as an object, in its "value" field.
        return settings.value("0_streamer_info").toObject().value("value").toString();
    }
    bool wait_for_info(const QString& text, int ms = 10000)
    {
        return plugin_device::wait_until([&] { return infos.contains(text); }, ms);
    }
    // Streams `channels` channels at 1000 Hz, one frame per ring block.
    void start_streaming(int channels)
    {
        one_frame_blocks();
        sim.config_answer.body = json(sim.config(1000.0, channels));
        device.request_start(sim.id(), 0);
        ASSERT_TRUE(device.wait_for_status(device::status_ok));
        ASSERT_TRUE(plugin_device::wait_until([&] { return sim.data_connected(); }));
    }
    // An index past the last channel gives an empty vector, so a comparison fails instead of
    // reading out of bounds.
    std::vector<double> channel(int i) const
    {
        const auto all = device.samples();
        return i < int(all.size()) ? all[std::size_t(i)] : std::vector<double>{};
    }

    // Members are destroyed in reverse order, so device is torn down while sim is still listening.
    streamer_simulator sim;
    plugin_device device{type};
    QObject receiver;
    QStringList infos;
};

} // namespace

TEST_F(adcflow_device, streams_the_sent_floats_across_any_split)
{
    one_frame_blocks();
    sim.config_answer.body = json(sim.config(1000.0, 2));
    // No slot is given in the address; the expectations below require slot 0 and the full id with
    // "::0".
    device.request_start(QStringLiteral("127.0.0.1:%1").arg(sim.http_port()), 0);
    ASSERT_TRUE(device.wait_for_status(device::status_ok));
    EXPECT_EQ(device.adc()->id(), sim.id(0));
    EXPECT_EQ(device.node()->id(), sim.id(0));
    EXPECT_EQ(device.node()->name(), sim.id(0));
    EXPECT_EQ(info(), "Connected");
    ASSERT_EQ(device.node()->count_ai(), 2);
    EXPECT_EQ(device.node()->ai(0)->name(), "ch0");
    EXPECT_EQ(device.node()->ai(1)->name(), "ch1");

    // 1.0 and -2.0 as their bytes, then a ramp, cut into pieces of 1 to 5
    // bytes, inside frames too.
    sim.max_piece = 5;
    // The queued floats are 2 + 60 = 62, which makes 31 frames of two channels.
    sim.queue(QByteArray::fromHex("3F800000C0000000"));
    std::vector<float> ramp;
    for (int i = 0; i < 60; ++i)
        ramp.push_back(float(i) * 0.25f - 3.0f);
    sim.queue(streamer_simulator::big_endian(ramp));
    ASSERT_TRUE(device.wait_for_frames(31));
    std::vector<double> expected_0{1.0}, expected_1{-2.0};
    // Floats alternate between channels: even ramp indexes go to channel 0 and odd ones to channel
    // 1.
    for (std::size_t i = 0; i < ramp.size(); i += 2) {
        expected_0.push_back(ramp[i]);
        expected_1.push_back(ramp[i + 1]);
    }
    EXPECT_EQ(channel(0), expected_0);
    EXPECT_EQ(channel(1), expected_1);

    // Half a frame stays in the socket until the rest arrives.
    sim.burst(QByteArray::fromHex("3F800000"));
    // Frame 32 needs 8 bytes; with only 4 sent it must not appear within 300 ms.
    EXPECT_FALSE(device.wait_for_frames(32, 300));
    sim.burst(QByteArray::fromHex("40000000"));
    ASSERT_TRUE(device.wait_for_frames(32));
    EXPECT_EQ(channel(1).back(), 2.0);

    // The device only reads from the data port; any byte it wrote would show up here.
    EXPECT_EQ(sim.bytes_from_device(), 0);
    ASSERT_FALSE(sim.request_lines().isEmpty());
    for (const auto& line : sim.request_lines())
        EXPECT_TRUE(line == "GET /streamerConfig HTTP/1.1" || line == "GET /slotState?index=0 HTTP/1.1")
            << line.toStdString();
    for (const auto& head : sim.request_heads())
        EXPECT_TRUE(head.toLower().contains("\r\ncontent-type: application/json")) << head.toStdString();
    // The first recorded status must be init, before anything reaches ok.
    EXPECT_EQ(device.statuses().front(), device::status_init);
}

// Port 0 gets an empty name, which the expectations require as " [ch0]". Port 1 takes the later
// element's name, unit and sensitivity. Port 5 is beyond the two channels and leaves no trace.
TEST_F(adcflow_device, configuration_array_names_and_calibrates_by_port)
{
    // Missing keys take their defaults, a later element for a port wins and
    // a port beyond the channels is skipped.
    device.adc()->set_config(QJsonArray{
        QJsonObject{{"portNumber", 0}},
        QJsonObject{{"portNumber", 1}, {"name", "shaft"}, {"sensitivity", 0.25}},
        QJsonObject{{"portNumber", 1}, {"name", "bearing"}, {"sensitivity", 0.5}, {"unit", "g"}},
        QJsonObject{{"portNumber", 5}, {"name", "nowhere"}},
    });
    start_streaming(2);
    EXPECT_EQ(device.node()->ai(0)->name(), " [ch0]");
    EXPECT_EQ(device.node()->ai(1)->name(), "bearing [ch1]");
    EXPECT_EQ(device.node()->ai(1)->unit(), "g");
    sim.queue(streamer_simulator::big_endian({1.0f, 1.0f}));
    ASSERT_TRUE(device.wait_for_frames(1));
    EXPECT_EQ(channel(0), std::vector<double>{1.0});
    // The 1.0 sent on port 1, whose sensitivity is 0.5, must arrive as 2.0, while port 0 with no
    // sensitivity passes 1.0 unchanged.
    EXPECT_EQ(channel(1), std::vector<double>{2.0});
}

// Every rejected or failed configuration shows its text and is asked again
// a second later; nothing connects and no channel appears.
TEST(adcflow_rejections, each_shows_its_text_and_retries)
{
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    struct row
    {
        const char* name;
        std::function<void(streamer_simulator&)> set_up;
        int slot;
        QString info;
    };
    // Each such set_up starts from a valid two-channel configuration and changes one thing, so
    // only that change can cause the rejection.
    const auto body = [](std::function<void(QJsonObject&)> edit) {
        return [edit](streamer_simulator& sim) {
            QJsonObject o = sim.config(1000, 2);
            edit(o);
            sim.config_answer.body = json(o);
        };
    };
    // QJsonObject and QJsonArray are values, so the slot is copied out, edited and written back
    // level by level.
    const auto slot_edit = [](QJsonObject& o, const char* key, const QJsonValue& v) {
        QJsonArray slot_list = o["slots"].toArray();
        QJsonObject s = slot_list[0].toObject();
        s[key] = v;
        slot_list[0] = s;
        o["slots"] = slot_list;
    };
    // The rows cover: "slot = count" asks for slot 1 when only one slot exists, 70000 is above the
    // largest TCP port, and "oversized" sends 3 << 20 = 3145728 spaces.
    const row rows[] = {
        {"stopped", body([](QJsonObject& o) { o["status"] = "STOPPED"; }), 0, "Bad status : STOPPED"},
        {"rate 0", body([](QJsonObject& o) { o["rate"] = 0; }), 0, "Rate error"},
        {"rate -5", body([](QJsonObject& o) { o["rate"] = -5; }), 0, "Rate error"},
        {"rate 1e12", body([](QJsonObject& o) { o["rate"] = 1e12; }), 0, "Rate error"},
        {"slot = count", body([](QJsonObject&) {}), 1, "Slot error"},
        {"slot -1", body([](QJsonObject&) {}), -1, "Slot error"},
        {"port 70000", body([&](QJsonObject& o) { slot_edit(o, "dataPort", 70000); }), 0, "Data port error"},
        {"100000 channels", body([&](QJsonObject& o) {
             QJsonArray list;
             for (int i = 0; i < 100000; ++i)
                 list.append(QJsonObject{});
             slot_edit(o, "channels", list);
         }), 0, "Channel count error"},
        {"HTTP 500", [](streamer_simulator& sim) {
             sim.config_answer.code = 500;
             sim.config_answer.reason = "Internal Server Error";
         }, 0, "Connection error"},
        {"oversized", [](streamer_simulator& sim) { sim.config_answer.body = QByteArray(3 << 20, ' '); }, 0,
         "Connection error"},
        {"no answer", [](streamer_simulator& sim) { sim.config_answer.hang = true; }, 0, "Connection error"},
    };
    // Each row gets a fresh simulator and device, so retry timers and request counts never carry
    // over between rows.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        streamer_simulator sim;
        plugin_device device(type);
        QObject receiver;
        QStringList infos;
        QObject::connect(device.node(), &data_model_node::parameter_changed, &receiver, [&](const QString& name) {
            QJsonObject s;
            device.adc()->get_settings(s);
            if (name == QLatin1String("streamer_info"))
                infos.append(s.value("0_streamer_info").toObject().value("value").toString());
        });
        r.set_up(sim);
        device.request_start(sim.id(r.slot), 0);
        ASSERT_TRUE(plugin_device::wait_until([&] { return infos.contains(r.info); }, 12000)) << infos.join(", ").toStdString();
        // lastIndexOf anchors the search at the latest failure, so the retry text must come after
        // it.
        const auto failed_at = infos.lastIndexOf(r.info);
        ASSERT_TRUE(plugin_device::wait_until(
            [&] { return infos.indexOf("Repeat connection attempt", failed_at) > failed_at; }, 3000));
        // At least two configuration requests, the first and one retry, prove that the request is
        // actually repeated.
        ASSERT_TRUE(plugin_device::wait_until([&] { return sim.requests_for("/streamerConfig") >= 2; }, 8000));
        EXPECT_EQ(device.status(), device::status_init);
        EXPECT_EQ(device.node()->count_ai(), 0);
        // No row may ever reach the data port.
        EXPECT_EQ(sim.data_connections(), 0);
    }
}

TEST_F(adcflow_device, a_dropped_stream_removes_the_channels_and_reconnects)
{
    start_streaming(2);
    sim.queue(streamer_simulator::big_endian({1, 2, 3, 4}));
    ASSERT_TRUE(device.wait_for_frames(2));
    const int asked = sim.requests_for("/streamerConfig");

    // Dropping the stream must send the device back to fail_config with no channels, then through
    // a fresh configuration to a second data connection.
    sim.close_data_connection();
    ASSERT_TRUE(device.wait_for_status(device::status_fail_config));
    EXPECT_EQ(device.node()->count_ai(), 0);
    ASSERT_TRUE(device.wait_for_status(device::status_ok));
    EXPECT_GT(sim.requests_for("/streamerConfig"), asked);
    EXPECT_EQ(sim.data_connections(), 2);
    EXPECT_EQ(device.node()->count_ai(), 2);
    sim.queue(streamer_simulator::big_endian({5, 6}));
    ASSERT_TRUE(device.wait_for_frames(3));
    // Frames sent before and after the reconnect add up in one channel: 1 and 3 first, then 5.
    EXPECT_EQ(channel(0), (std::vector<double>{1, 3, 5}));

    // A refused data port is tried again, not waited on for ever.
    sim.refuse_data();
    ASSERT_TRUE(device.wait_for_status(device::status_fail_config));
    const int refused_at = sim.requests_for("/streamerConfig");
    // Two more configuration requests while the port is refused show the device retrying, while
    // the status stays at fail_config.
    ASSERT_TRUE(plugin_device::wait_until([&] { return sim.requests_for("/streamerConfig") >= refused_at + 2; }));
    EXPECT_EQ(device.status(), device::status_fail_config);
    ASSERT_TRUE(sim.listen_again());
    ASSERT_TRUE(device.wait_for_status(device::status_ok));
    sim.queue(streamer_simulator::big_endian({7, 8}));
    ASSERT_TRUE(device.wait_for_frames(4));
    EXPECT_EQ(channel(1), (std::vector<double>{2, 4, 6, 8}));
    EXPECT_EQ(sim.bytes_from_device(), 0);
}

TEST_F(adcflow_device, slot_states_set_channel_icons_and_rows)
{
    // Three entries for two channels; only the first carries sn, adcPort and isOnline.
    sim.slot_state_answer.body = json(QJsonObject{{"channels", QJsonArray{
        QJsonObject{{"sn", 4711}, {"adcPort", 2}, {"portState", "IEPE_SHORT"}, {"isOnline", true}},
        QJsonObject{{"portState", "IEPE_OK"}},
        QJsonObject{{"portState", "IEPE_OPEN"}},
    }}});
    start_streaming(2);
    const QByteArray warning = QResource(":/stream/channel_warning").uncompressedData();
    const QByteArray ok = QResource(":/stream/channel_ok").uncompressedData();
    ASSERT_FALSE(warning.isEmpty());
    ASSERT_NE(warning, ok);
    // Slot states arrive some time after streaming starts, so the test waits for channel 1's icon
    // before checking channel 0.
    ASSERT_TRUE(plugin_device::wait_until([&] { return device.node()->ai(1)->icon() == ok; }));
    EXPECT_EQ(device.node()->ai(0)->icon(), warning);
    const QJsonObject rows = device.node()->ai(0)->settings();
    // Each status row must carry the value and no "type" key.
    const struct
    {
        const char* key;
        QJsonValue value;
    } expected[] = {{"90_portState", "IEPE_SHORT"}, {"91_adcOnline", "ONLINE"}, {"92_adcSN", 4711}, {"93_adcPort", 2}};
    for (const auto& e : expected) {
        const QJsonObject row = rows.value(e.key).toObject();
        EXPECT_EQ(row.value("value"), e.value) << e.key;
        EXPECT_FALSE(row.contains("type")) << e.key;
    }
    // Channel 1's entry has no isOnline, and the test requires it to show "OFFLINE".
    EXPECT_EQ(device.node()->ai(1)->settings().value("91_adcOnline").toObject().value("value"), "OFFLINE");

    // A state outside the list is stored and shown; the icon stays.
    const int asked = sim.requests_for("/slotState");
    sim.slot_state_answer.body = json(QJsonObject{{"channels", QJsonArray{QJsonObject{{"portState", "SOMETHING_NEW"}}}}});
    ASSERT_TRUE(plugin_device::wait_until([&] {
        return device.node()->ai(0)->settings().value("90_portState").toObject().value("value") == "SOMETHING_NEW";
    }));
    // The new text can only come from a later slot-state request.
    EXPECT_GT(sim.requests_for("/slotState"), asked);
    EXPECT_EQ(device.node()->ai(0)->icon(), warning);
}

TEST_F(adcflow_device, stop_ends_every_request_and_restarts_do_not_multiply_them)
{
    // A streamer that rejects the rate: a configuration request a second.
    QJsonObject config = sim.config(0, 2);
    sim.config_answer.body = json(config);
    // Twenty start/stop pairs before the last start; any request loop they left running would add
    // to the rate below.
    for (int i = 0; i < 20; ++i) {
        device.request_start(sim.id(), 0);
        device.request_stop();
    }
    device.request_start(sim.id(), 0);
    ASSERT_TRUE(wait_for_info("Rate error"));
    const int before = sim.requests_for("/streamerConfig");
    // Over 2.5 s a second's retry asks at most three more times.
    EXPECT_FALSE(plugin_device::wait_until([&] { return sim.requests_for("/streamerConfig") > before + 3; }, 2500));

    device.request_stop();
    // After stop, no timer directly under the ADC object may still be active.
    for (auto* timer : device.adc()->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
        EXPECT_FALSE(timer->isActive());
    const int stopped_at = sim.request_lines().size();
    // Two quiet seconds with no new request of any kind show that the stop ended all of them.
    EXPECT_FALSE(plugin_device::wait_until([&] { return sim.request_lines().size() > stopped_at; }, 2000));
    EXPECT_FALSE(device.adc()->isRunning());
}

// Random bytes at random cuts over the real connection, with drops between
// rounds: the channels get exactly the whole frames sent, value by value.
TEST_F(adcflow_device, fuzzed_stream_delivers_only_whole_frames)
{
    // The fixed seed is printed so that a failing run can be repeated.
    const unsigned seed = 38;
    std::printf("seed %u\n", seed);
    std::mt19937 random(seed);
    constexpr int channels = 3;
    start_streaming(channels);
    std::vector<std::vector<double>> expected(channels);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Each round uses its own cut size of 1 to 40 bytes and 1 to 3000 random bytes.
        sim.max_piece = 1 + int(random() % 40);
        QByteArray bytes(qsizetype(1 + random() % 3000), Qt::Uninitialized);
        for (auto& b : bytes)
            b = char(random());
        // Example: 1000 bytes give 1000 / 12 = 83 whole frames of three channels (996 bytes), and
        // the 4 trailing bytes never count.
        const qsizetype whole = bytes.size() / (4 * channels);
        for (qsizetype i = 0; i < whole * channels; ++i) {
            // The expected value is built from the bytes read big-endian and taken as a float's
            // bit pattern, the same reading big_endian produces.
            quint32 word = quint32(quint8(bytes[4 * i])) << 24 | quint32(quint8(bytes[4 * i + 1])) << 16 |
                           quint32(quint8(bytes[4 * i + 2])) << 8 | quint8(bytes[4 * i + 3]);
            float f;
            std::memcpy(&f, &word, 4);
            expected[std::size_t(i % channels)].push_back(double(f));
        }
        sim.queue(bytes);
        ASSERT_TRUE(plugin_device::wait_until([&] { return sim.queue_empty(); }));
        // expected accumulates across rounds, so this is the total number of frames so far.
        ASSERT_TRUE(device.wait_for_frames(expected[0].size()));
        // The partial frame at the end never comes out; the drop discards it.
        sim.close_data_connection();
        ASSERT_TRUE(device.wait_for_status(device::status_fail_config));
        ASSERT_TRUE(device.wait_for_status(device::status_ok));
        ASSERT_TRUE(plugin_device::wait_until([&] { return sim.data_connected(); }));
    }
    const auto got = device.samples();
    ASSERT_EQ(got.size(), std::size_t(channels));
    for (int c = 0; c < channels; ++c) {
        ASSERT_EQ(got[std::size_t(c)].size(), expected[std::size_t(c)].size());
        for (std::size_t i = 0; i < expected[std::size_t(c)].size(); ++i) {
            const double a = got[std::size_t(c)][i], e = expected[std::size_t(c)][i];
            // Random bits can form NaN, which never equals itself, so two NaNs count as a match.
            ASSERT_TRUE(a == e || (std::isnan(a) && std::isnan(e))) << "channel " << c << " frame " << i;
        }
    }
}

// A host name is no numeric data address: the data connection fails and the
// configuration stage runs again, visibly, instead of waiting in between.
TEST_F(adcflow_device, a_host_name_is_no_data_address)
{
    sim.config_answer.body = json(sim.config(1000.0, 1));
    // The same simulator reached through the name "localhost" instead of 127.0.0.1.
    device.request_start(QStringLiteral("localhost:%1").arg(sim.http_port()), 0);
    ASSERT_TRUE(device.wait_for_status(device::status_fail_config));
    ASSERT_TRUE(plugin_device::wait_until([&] {
        // The configuration must succeed and then be followed by a retry.
        const auto success = infos.indexOf("Config success");
        return success >= 0 && infos.indexOf("Repeat connection attempt", success) > success;
    }));
    EXPECT_EQ(device.node()->count_ai(), 0);
    // The data port must never be reached through the host name.
    EXPECT_EQ(sim.data_connections(), 0);
}

// Mutated, truncated and oversized replies of both kinds through the device:
// it neither crashes nor hangs, says nothing to the logs about them, and a
// valid reply afterwards still streams.
TEST_F(adcflow_device, fuzzed_replies_leave_the_device_working)
{
    const unsigned seed = 3838;
    std::printf("seed %u\n", seed);
    std::mt19937 random(seed);
    // Texts spliced into the body: extreme numbers, zero, a negative and a 5000-character string.
    const QByteArray oversized[] = {"1e308", "-1e308", "99999999999", "-1", "0", "\"" + QByteArray(5000, 'x') + "\""};
    const auto mutate = [&](QByteArray body) {
        // Each body gets 1 to 3 edits: replace a byte, truncate, insert one of the texts, or
        // remove 1 to 6 bytes; editing stops once the body is empty.
        for (int e = 0, edits = 1 + int(random() % 3); e < edits && !body.isEmpty(); ++e) {
            const auto at = qsizetype(random() % unsigned(body.size()));
            switch (random() % 4) {
            case 0: body[at] = char(random()); break;
            case 1: body.truncate(at); break;
            case 2: body.insert(at, oversized[random() % std::size(oversized)]); break;
            default: body.remove(at, 1 + qsizetype(random() % 6));
            }
        }
        return body;
    };
    const QByteArray valid_state = json(QJsonObject{{"channels", QJsonArray{
        QJsonObject{{"sn", 1}, {"adcPort", 0}, {"portState", "IEPE_OK"}, {"isOnline", true}},
        QJsonObject{{"sn", 2}, {"adcPort", 1}, {"portState", "IEPE_OPEN"}, {"isOnline", false}}}}});
    // Both capture from here on, so warnings or log lines about bad replies would fail the test at
    // the end.
    qt_messages messages;
    log_capture log;

    // Configuration replies: each mutated body is answered once; the device
    // handles it and asks again.
    one_frame_blocks();
    const QByteArray valid_config = json(sim.config(1000.0, 2));
    sim.config_answer.body = mutate(valid_config);
    device.request_start(sim.id(), 0);
    // Each round waits for a new configuration request or for streaming. A mutated body may still
    // be accepted, and then dropping the data connection forces the next configuration.
    for (int i = 0; i < 12; ++i) {
        const int asked = sim.requests_for("/streamerConfig");
        ASSERT_TRUE(plugin_device::wait_until([&] {
            return sim.requests_for("/streamerConfig") > asked || device.status() == device::status_ok;
        }));
        if (device.status() == device::status_ok) {
            sim.close_data_connection();
            ASSERT_TRUE(plugin_device::wait_until([&] { return device.status() != device::status_ok; }));
        }
        sim.config_answer.body = mutate(valid_config);
    }

    // Slot-state replies while streaming.
    sim.config_answer.body = valid_config;
    // 15 s leaves room for the retry delay that follows a rejected mutated body.
    ASSERT_TRUE(device.wait_for_status(device::status_ok, 15000));
    for (int i = 0; i < 4; ++i) {
        sim.slot_state_answer.body = mutate(valid_state);
        const int asked = sim.requests_for("/slotState");
        // Each mutated slot state is fetched at least once before the next one replaces it.
        ASSERT_TRUE(plugin_device::wait_until([&] { return sim.requests_for("/slotState") > asked; }));
    }
    ASSERT_TRUE(device.wait_for_status(device::status_ok));
    sim.queue(streamer_simulator::big_endian({1.5f, -1.5f}));
    ASSERT_TRUE(plugin_device::wait_until([&] { return !channel(0).empty() && channel(0).back() == 1.5; }));
    // An empty substring matches every warning, so no Qt warning of any kind may appear.
    EXPECT_TRUE(messages.warnings_containing("").isEmpty()) << messages.warnings_containing("").join('\n').toStdString();
    EXPECT_EQ(log.lines_matching("ADCFlow"), 0);
    EXPECT_EQ(log.lines_matching("lost buffer"), 0);
}
