#include "k7k302/parameter_record.h"

#include "sensor_fixture.h"

#include "hw/adc.h"
#include "hw/analog_input.h"
#include "hw/hw.h"

#include "core/device.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QPluginLoader>
#include <QtCore/QtEndian>
#include <QtNetwork/QNetworkProxy>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

using namespace varn;
using namespace varn::test;
using namespace varn::test::k7k302;
using varn::k7k302::parameter_record;

namespace {

// QByteArray(n, '\0') is used because a literal such as "\0\0" would end at its first zero byte
// and give an empty array.
QByteArray zeros(int n)
{
    return QByteArray(n, '\0');
}

// The bytes of that sequence on the wire: every queued command ends with
// two zero bytes.
const QByteArray link_bytes = [] {
    QByteArray b;
    // Each name adds its Latin-1 bytes and two zeros, so STOP then START would give 6 + 7 = 13
    // bytes.
    for (const auto& name : link_sequence)
        b += name.toLatin1() + zeros(2);
    return b;
}();

// Filters the copy that commands() returns, keeping arrival order. Connections are counted from 1,
// so 0 or an unseen number gives an empty list.
QStringList names_on(const sensor_simulator& sensor, int connection)
{
    QStringList names;
    for (const auto& c : sensor.commands())
        if (c.connection == connection)
            names.append(QString::fromLatin1(c.name));
    return names;
}

// Commands of a connection after its first START.
QStringList names_after_start(const sensor_simulator& sensor, int connection)
{
    // Only the first START counts, so STOP GET_PAR START STOP START gives STOP START. No START, or
    // START as the last command, gives an empty list.
    const QStringList names = names_on(sensor, connection);
    const auto first = names.indexOf(QStringLiteral("START"));
    return first < 0 ? QStringList() : names.mid(first + 1);
}

// STOP once or more (an answer may meet frames still on their way and be
// asked again), then START.
::testing::AssertionResult stop_then_start(const QStringList& names)
{
    // Accepts only STOP ... STOP START. At least two names are needed, the first must be STOP and
    // the last START.
    if (names.size() < 2 || names.front() != QStringLiteral("STOP") || names.back() != QStringLiteral("START"))
        return ::testing::AssertionFailure() << names.join(' ').toStdString();
    // Every name between the first and the last must be STOP. So STOP STOP START passes, but STOP
    // GET_PAR START fails, and the whole list goes into the failure message.
    for (qsizetype i = 1; i + 1 < names.size(); ++i)
        if (names[i] != QStringLiteral("STOP"))
            return ::testing::AssertionFailure() << names.join(' ').toStdString();
    return ::testing::AssertionSuccess();
}

// The block comes from the adc's "parameters" property. A block of the wrong size records a
// non-fatal failure and skips take(), so the caller gets a default record and its field checks
// fail.
parameter_record record_of(const plugin_device& device)
{
    parameter_record record;
    const QByteArray block = device.adc()->property("parameters").toByteArray();
    EXPECT_EQ(block.size(), parameter_record::size);
    if (block.size() == parameter_record::size)
        record.take(block.constData(), 0, parameter_record::size);
    return record;
}

const varn::k7k302::field& named(const char* name)
{
    return parameter_record::named(name);
}

bool contains(const std::vector<int>& values, int value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Linux-only. Each entry of /proc/self/fd is an open descriptor of this process. The descriptor
// used to list the directory shows up on every call alike, so comparing two counts stays valid.
int open_descriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}

// Whether something listens on the port at 127.0.0.1, and nowhere else.
bool listens_only_on_loopback(quint16 port)
{
    // Reads both kernel TCP tables. A table that cannot be opened is skipped, so a host without
    // IPv6 still works.
    bool loopback = false, elsewhere = false;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(table));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const auto& line : f.readAll().split('\n')) {
            const auto columns = line.simplified().split(' ');
            // Column 3 is the socket state, and 0A means LISTEN. The header row has "st" there and
            // the trailing empty line has too few columns, so both are skipped.
            if (columns.size() < 4 || columns[3] != "0A")
                continue;
            const auto local = columns[1].split(':');
            if (local.size() != 2 || local[1].toUInt(nullptr, 16) != port)
                continue;
            (local[0] == "0100007F" ? loopback : elsewhere) = true;
        }
    }
    // True only when a loopback listener was found and nothing on another address listens on the
    // same port.
    return loopback && !elsewhere;
}

} // namespace

// Loads the plug-in twice: once through the hw registry, as the application does, and once with
// QPluginLoader to read the metadata embedded in the library.
TEST(k7k302_plugin, registry_loads_it_with_its_settings_form)
{
    varn::hw::hw registry(varn::hw::hw::default_directory(), nullptr);
    ASSERT_TRUE(registry.adcs().contains(type));
    std::unique_ptr<varn::hw::adc> adc(registry.create_adc(type, nullptr));
    ASSERT_NE(adc, nullptr);
    EXPECT_EQ(adc->type(), type);
    EXPECT_STREQ(adc->metaObject()->className(), "device_k7k302");
    EXPECT_EQ(adc->varn_device()->name(), QStringLiteral("k7k302"));

    QPluginLoader loader(QStringLiteral(VARN_K7K302_PLUGIN));
    EXPECT_EQ(QFileInfo(loader.fileName()).fileName(), QStringLiteral("k7k302.so"));
    const QJsonObject meta = loader.metaData();
    EXPECT_EQ(meta.value("IID").toString(), QStringLiteral("zandrel.hardware"));
    EXPECT_EQ(meta.value("className").toString(), QStringLiteral("k7k302"));
    const QJsonObject shipped = config_home::shipped_form().object();
    EXPECT_EQ(meta.value("MetaData").toObject().value("Keys").toArray(), QJsonArray{"adc"});
    // The embedded config_gui must equal the one in shipped_form(), and below, the whole resource
    // must equal that form, so the three copies cannot drift apart.
    EXPECT_EQ(meta.value("MetaData").toObject().value("config_gui"), shipped.value("config_gui"));
    // The plug-in's resource is the same form.
    QFile resource(QStringLiteral(":/k7k302.json"));
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(resource.readAll()).object(), shipped);
}

// Runs one whole server-mode session. The simulator listens on a free port and the form points the
// device there. The device must send link_sequence one command at a time and deliver 40 frames of
// samples from sample 0.
TEST(k7k302_device, server_mode_asks_one_command_at_a_time_and_streams_every_sample)
{
    config_home home;
    log_capture log;
    sensor_simulator sensor;
    // Slow answers show a command sent before the last one was answered.
    sensor.set_answer_delay(30);
    // The stream ends after 40 frames, so the sample count can be checked exactly.
    sensor.set_frame_limit(40);
    home.write_form(server_mode(sensor.listen()));
    plugin_device device(type);

    ASSERT_TRUE(device.adc()->start(QStringLiteral("sensor-1"), rate));
    EXPECT_EQ(device.node()->name(), QStringLiteral("k7k302[sensor-1]"));
    EXPECT_EQ(device.node()->id(), QStringLiteral("sensor-1"));
    EXPECT_EQ(device.node()->rate(), rate);
    ASSERT_EQ(device.node()->count_ai(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(device.adc()->ai(i)->name(), QStringLiteral("intput %1").arg(i));

    ASSERT_TRUE(device.wait_for_frames(40 * frame_samples));
    EXPECT_TRUE(delivered_from(device, 0, 40 * frame_samples));
    EXPECT_EQ(device.status(), device::status_ok);
    EXPECT_EQ(sensor.command_names(), link_sequence);
    EXPECT_TRUE(sensor.one_command_at_a_time());
    // received(1) holds every raw byte of connection 1. Equality also rules out stray bytes or a
    // wrong number of zero terminators between commands.
    EXPECT_EQ(sensor.received(1), link_bytes);

    EXPECT_EQ(device.adc()->property("serial_number").toUInt(), sensor_simulator::serial);
    EXPECT_EQ(device.adc()->property("battery_voltage").toFloat(), sensor_simulator::battery_voltage);
    EXPECT_EQ(device.adc()->property("charge_state").toUInt(), sensor_simulator::charge_state);
    const parameter_record record = record_of(device);
    // Texts and numbers from the sensor; where to listen stays the form's.
    EXPECT_EQ(record.text(named("Name")), QStringLiteral("7K302_SIM"));
    EXPECT_EQ(record.integer(named("Range")), 0);
    EXPECT_EQ(record.real(named("Z axis")), 3.5f);
    EXPECT_EQ(record.integer(named("Timeout connect, sec")), 90);
    EXPECT_EQ(record.text(named("Host IP")), home.form_value(QStringLiteral("Host IP")));

    // log_texts filters by the given text. Each expected list pins both the content and the count
    // of matching lines.
    EXPECT_EQ(log_texts(log, QStringLiteral("[GET_PAR] serial")), QStringList{"[GET_PAR] serial : 22001"});
    EXPECT_EQ(log_texts(log, QStringLiteral("[GET_BAT] ")),
              (QStringList{"[GET_BAT] Vbat :       3.70", "[GET_BAT] Vbat : 205 204 108 64", "[GET_BAT] ChargeState : 1"}));
    EXPECT_EQ(log_texts(log, QStringLiteral("Received : OK")), QStringList{"[STOP] Received : OK"});
    for (const auto& e : log_lines(log, QStringLiteral("SendCMD")))
        EXPECT_EQ(e.tag, QStringLiteral("dev k7k302"));
    for (const char* quiet : {"Err crnt", "Error answer", "timeout", "check_stream_head"})
        EXPECT_TRUE(log_lines(log, QString::fromLatin1(quiet)).empty()) << quiet;
    // Wi-Fi passwords, the sensor's and the form's, never reach the log.
    for (const char* secret : {"s3cret", "90817263"})
        EXPECT_TRUE(log_lines(log, QString::fromLatin1(secret)).empty()) << secret;

    device.adc()->stop();
    EXPECT_EQ(device.status(), device::status_idle);
    EXPECT_FALSE(device.adc()->isRunning());
    // The end of the session: STOP with its one zero byte, nothing else.
    EXPECT_TRUE(wait_until([&] { return sensor.received(1).size() >= link_bytes.size() + 5; }));
    EXPECT_EQ(sensor.received(1), link_bytes + QByteArray("STOP\0", 5));
    // The exact status history, so any extra status change during the session fails the test.
    EXPECT_EQ(device.statuses(), (std::vector<int>{device::status_init, device::status_ok, device::status_idle}));
}

TEST(k7k302_device, client_mode_listens_on_the_local_host_for_the_sensor)
{
    for (const QString& host_ip : {QString(), QStringLiteral("127.0.0.1")}) {
        SCOPED_TRACE(host_ip.toStdString());
        config_home home;
        log_capture log;
        sensor_simulator sensor;
        sensor.set_answer_delay(30);
        sensor.set_frame_limit(20);
        const quint16 port = free_port();
        home.write_form(client_mode(host_ip, port));
        plugin_device device(type);

        ASSERT_TRUE(device.adc()->start(QStringLiteral("sensor-2"), rate));
        const QString listening =
            QStringLiteral("SUCCESS the server is running on IP: [127.0.0.1] port: [%1]").arg(port);
        // The listener comes up on the device's thread after start() returns, so the test waits
        // for its log line before probing /proc.
        ASSERT_TRUE(wait_until([&] { return !log_lines(log, listening).empty(); }));
        EXPECT_TRUE(listens_only_on_loopback(port));
        EXPECT_EQ(device.status(), device::status_ok);

        ASSERT_TRUE(sensor.connect_to(port));
        ASSERT_TRUE(device.wait_for_frames(20 * frame_samples));
        EXPECT_TRUE(delivered_from(device, 0, 20 * frame_samples));
        EXPECT_EQ(sensor.command_names(), link_sequence);
        EXPECT_TRUE(sensor.one_command_at_a_time());
        // Exactly one accepted connection is logged, so the device did not take the sensor twice.
        EXPECT_EQ(log_lines(log, QStringLiteral("tcp_server_new_connect: 127.0.0.1:")).size(), 1u);

        device.adc()->stop();
        EXPECT_EQ(device.status(), device::status_idle);
        // In client mode the session ends with DISCONNECT, which is 10 letters and one zero byte,
        // where server mode ends with STOP.
        EXPECT_TRUE(wait_until([&] { return sensor.received(1).size() >= link_bytes.size() + 11; }));
        EXPECT_EQ(sensor.received(1), link_bytes + QByteArray("DISCONNECT\0", 11));
    }
}

// Two simulators connect in turn to the same device listener. The device must close the first
// connection and run the full link_sequence on the second.
TEST(k7k302_device, in_client_mode_the_newest_sensor_connection_wins)
{
    config_home home;
    log_capture log;
    sensor_simulator first, second;
    const quint16 port = free_port();
    home.write_form(client_mode(QString(), port));
    plugin_device device(type);
    ASSERT_TRUE(device.adc()->start(QStringLiteral("sensor-3"), rate));
    ASSERT_TRUE(first.connect_to(port));
    ASSERT_TRUE(device.wait_for_frames(4 * frame_samples));

    ASSERT_TRUE(second.connect_to(port));
    // The first one's connection is closed, the second one is asked and streams.
    EXPECT_TRUE(wait_until([&] { return first.open_connections() == 0; }));
    ASSERT_TRUE(wait_until([&] { return second.frames_sent() >= 4; }));
    // The count is taken only after the second sensor has sent four frames. The wait that follows
    // then needs samples beyond that point, which come from the new connection.
    const std::size_t before = device.frames();
    ASSERT_TRUE(device.wait_for_frames(before + 4 * frame_samples));
    EXPECT_EQ(second.command_names(), link_sequence);
    EXPECT_EQ(log_lines(log, QStringLiteral("tcp_server_new_connect: 127.0.0.1:")).size(), 2u);
    std::vector<std::int64_t> frames;
    EXPECT_TRUE(delivered_frames(device, frames));
    EXPECT_EQ(device.status(), device::status_ok);
}

TEST(k7k302_device, frames_one_or_several_per_write_arrive_whole_without_loss_or_backlog)
{
    const struct
    {
        double frames_per_second;
        int frames_per_write;
    } rows[] = {{40, 1}, {20, 5}, {0, 7}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.frames_per_write);
        server_session s;
        s.sensor.set_pace(row.frames_per_second, row.frames_per_write);
        s.sensor.set_frame_limit(40);
        ASSERT_TRUE(s.start());
        // The sensor sends no more after 40 frames: all of them must come
        // through, each once.
        ASSERT_TRUE(s.device->wait_for_frames(40 * frame_samples));
        EXPECT_TRUE(delivered_from(*s.device, 0, 40 * frame_samples));
        // Exact equality with 40 frames' worth of samples: nothing was delivered twice.
        EXPECT_EQ(s.device->frames(), std::size_t(40 * frame_samples));
        EXPECT_TRUE(log_lines(s.log, QStringLiteral("Err crnt")).empty());
        EXPECT_TRUE(log_lines(s.log, QStringLiteral("check_stream_head")).empty());
        EXPECT_EQ(s.device->lost_buffers(), 0);
    }
}

// jump_batch(10, 12) numbers frame index 10 as batch 12. The sample values stay continuous, so
// every sample must still arrive.
TEST(k7k302_device, a_batch_number_gap_is_logged_and_the_samples_still_delivered)
{
    server_session s;
    // Frames 0 to 9 carry batches 0 to 9, then 12, 13, ...
    s.sensor.jump_batch(10, 12);
    s.sensor.set_frame_limit(20);
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.device->wait_for_frames(20 * frame_samples));
    EXPECT_TRUE(delivered_from(*s.device, 0, 20 * frame_samples));
    // Exactly one gap line, giving the expected 10 and the received 12. The device then follows
    // the new numbering without more complaints.
    EXPECT_EQ(log_texts(s.log, QStringLiteral("Err crnt")), QStringList{"Err crnt[10] rcv[12]"});
    // No command after START means the gap did not restart the stream.
    EXPECT_TRUE(names_after_start(s.sensor, 1).isEmpty());
}

// Forces five mismatches in a row and checks that the stream restarts.
TEST(k7k302_device, five_batch_mismatches_in_a_row_restart_the_stream)
{
    server_session s;
    // The first five frames all say batch 5.
    s.sensor.set_frame_hook([](std::int64_t index, QByteArray frame) {
        // Bytes 12 to 15 of a frame hold the little-endian batch number. Frames 0 to 4 all get 5
        // there.
        if (index < 5)
            qToLittleEndian<quint32>(5, frame.data() + 12);
        return frame;
    });
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(wait_until([&] { return s.device->frames() >= 8 * std::size_t(frame_samples); }));
    EXPECT_EQ(log_texts(s.log, QStringLiteral("mismatches")), QStringList{"5 batch number mismatches in a row"});
    // Frame 0 expects 0 and gets 5. The device then expects 5 + 1 = 6, and frames 1 to 4 each log
    // crnt[6] rcv[5], which makes the fifth mismatch in a row.
    EXPECT_EQ(log_texts(s.log, QStringLiteral("Err crnt")).mid(0, 5),
              (QStringList{"Err crnt[0] rcv[5]", "Err crnt[6] rcv[5]", "Err crnt[6] rcv[5]", "Err crnt[6] rcv[5]",
                           "Err crnt[6] rcv[5]"}));
    EXPECT_TRUE(stop_then_start(names_after_start(s.sensor, 1)));
    // Four frames delivered despite their numbers, the fifth dropped.
    std::vector<std::int64_t> frames;
    ASSERT_TRUE(delivered_frames(*s.device, frames));
    ASSERT_GE(frames.size(), 5u);
    // Frames 0 to 3 are delivered despite their numbers. Frame 4, the fifth mismatch, is dropped,
    // and the next delivered frame comes after the restart.
    EXPECT_EQ(std::vector<std::int64_t>(frames.begin(), frames.begin() + 4), (std::vector<std::int64_t>{0, 1, 2, 3}));
    EXPECT_GT(frames[4], 4);
}

// Two ways of spoiling frames 5, 6 and 7: a wrong head, or a wrong samples-per-axis count. Both
// must log three head errors and restart the stream.
TEST(k7k302_device, three_bad_heads_in_a_row_restart_the_stream)
{
    const struct
    {
        const char* name;
        std::function<void(sensor_simulator&)> spoil;
        QString line;
    } rows[] = {
        {"head", [](sensor_simulator& s) { s.bad_heads(5, 3); },
         QStringLiteral("[check_stream_head] ERROR [FRAMEX] Received : [46 52 41 4d 45 58]")},
        {"samples per axis",
         [](sensor_simulator& s) {
             s.set_frame_hook([](std::int64_t index, QByteArray frame) {
                 // Bytes 8 to 11 hold the samples-per-axis count as little-endian. 895 is one less
                 // than samples_per_frame.
                 if (index >= 5 && index < 8)
                     qToLittleEndian<quint32>(895, frame.data() + 8);
                 return frame;
             });
         },
         QStringLiteral("[check_stream_head] ERROR samples per axis [895], expected [896]")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        server_session s;
        row.spoil(s.sensor);
        ASSERT_TRUE(s.start());
        ASSERT_TRUE(wait_until([&] { return s.device->frames() >= 10 * std::size_t(frame_samples); }));
        // Exactly three identical lines: one per spoiled frame, and none for the frames after the
        // restart.
        EXPECT_EQ(log_texts(s.log, QStringLiteral("check_stream_head")), QStringList(3, row.line));
        EXPECT_TRUE(stop_then_start(names_after_start(s.sensor, 1)));
        std::vector<std::int64_t> frames;
        ASSERT_TRUE(delivered_frames(*s.device, frames));
        ASSERT_GE(frames.size(), 6u);
        EXPECT_EQ(std::vector<std::int64_t>(frames.begin(), frames.begin() + 5),
                  (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
        // Frames 5 to 7 are not delivered, and no Err crnt line appears, so bad heads are not
        // counted as batch mismatches.
        EXPECT_GT(frames[5], 7);
        EXPECT_TRUE(log_lines(s.log, QStringLiteral("Err crnt")).empty());
    }
}

// The first STOP is answered with an error. The device must log that answer as hex at ERROR level
// and send STOP again at its next tick.
TEST(k7k302_device, an_error_answer_is_logged_in_hex_and_the_command_sent_again_at_the_next_tick)
{
    server_session s;
    s.sensor.answer_er("STOP", 1);
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.device->wait_for_frames(2 * frame_samples));
    QStringList expected = link_sequence;
    // The rejected STOP followed by the full link_sequence, whose second STOP is the retry.
    expected.prepend(QStringLiteral("STOP"));
    EXPECT_EQ(s.sensor.command_names(), expected);
    const auto errors = log_lines(s.log, QStringLiteral("Error answer"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, QStringLiteral("[STOP] Error answer. Received : 45 52"));
    EXPECT_EQ(errors[0].level, QStringLiteral("ERROR"));
    // Not after a time-out.
    const auto commands = s.sensor.commands();
    // A retry sent after the answer time-out would come about 3 s later (see the GET_PAR gaps
    // below). A gap under 1500 ms shows it went out at the next tick instead.
    EXPECT_LT(commands[1].ms - commands[0].ms, 1500);
    EXPECT_TRUE(log_lines(s.log, QStringLiteral("timeout")).empty());
}

// GET_PAR goes unanswered three times. After three tries about 3 s apart the device drops the link
// and builds it again, and the second connection must run the whole sequence.
TEST(k7k302_device, an_unanswered_command_goes_again_twice_then_the_link_is_made_again)
{
    server_session s;
    s.sensor.ignore("GET_PAR", 3);
    ASSERT_TRUE(s.start());
    // Three answer time-outs plus a reconnect take well over 9 s, hence the 30 s limit.
    ASSERT_TRUE(wait_until([&] { return s.sensor.connections() == 2; }, 30000));
    ASSERT_TRUE(s.device->wait_for_frames(2 * frame_samples, 20000));

    EXPECT_EQ(names_on(s.sensor, 1), (QStringList{"STOP", "GET_PAR", "GET_PAR", "GET_PAR"}));
    std::vector<qint64> asked;
    for (const auto& c : s.sensor.commands())
        if (c.connection == 1 && c.name == "GET_PAR")
            asked.push_back(c.ms);
    ASSERT_EQ(asked.size(), 3u);
    // At least 2900 ms allows some timer slack on a time-out of about 3 s.
    EXPECT_GE(asked[1] - asked[0], 2900);
    EXPECT_GE(asked[2] - asked[1], 2900);
    EXPECT_EQ(log_texts(s.log, QStringLiteral("timeout respounse")),
              QStringList(3, QStringLiteral("timeout respounse [GET_PAR] cmd_queue size = 5")));
    EXPECT_EQ(log_lines(s.log, QStringLiteral("No answer to [GET_PAR] after 3 tries")).size(), 1u);
    // The status passes through fail_config while the link is rebuilt, then returns to ok.
    EXPECT_TRUE(contains(s.device->statuses(), device::status_fail_config));
    EXPECT_EQ(s.device->status(), device::status_ok);
    EXPECT_EQ(names_on(s.sensor, 2), link_sequence);
}

// Every GET_PAR is answered with a bad "Mask" and other numbers. The device must keep the texts
// but not the numbers, and keep asking.
TEST(k7k302_device, a_parameter_block_without_addresses_keeps_the_numbers_and_is_asked_again)
{
    server_session s;
    // The count is large enough that no GET_PAR answer is good until the knob is set back to 0.
    s.sensor.bad_get_par(1000000);
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(wait_until([&] { return names_on(s.sensor, 1).count(QStringLiteral("GET_PAR")) >= 4; }));
    parameter_record record = record_of(*s.device);
    // Texts taken, numbers left as the form had them.
    EXPECT_EQ(record.text(named("Name")), QStringLiteral("7K302_SIM"));
    EXPECT_EQ(record.text(named("Mask")), QStringLiteral("255.255.255"));
    // Range 2 and X axis 50 are the form's values, not the sensor's Range 1, so the numbers were
    // not taken.
    EXPECT_EQ(record.integer(named("Range")), 2);
    EXPECT_EQ(record.real(named("X axis")), 50.0f);
    // GET_SERIAL never comes, so the device does not move past GET_PAR on a bad block.
    EXPECT_FALSE(names_on(s.sensor, 1).contains(QStringLiteral("GET_SERIAL")));
    EXPECT_FALSE(log_lines(s.log, QStringLiteral("[GET_PAR] network fields are not addresses: IP address [127.0.0.1] "
                                                 "Mask [255.255.255] Getway [127.0.0.1]"))
                     .empty());

    // Good answers from here on. After one arrives, the sensor's numbers replace the form's.
    s.sensor.bad_get_par(0);
    ASSERT_TRUE(s.device->wait_for_frames(2 * frame_samples));
    record = record_of(*s.device);
    EXPECT_EQ(record.integer(named("Range")), 0);
    EXPECT_EQ(record.real(named("X axis")), 1.5f);
    const QStringList names = names_on(s.sensor, 1);
    // From the last GET_PAR on, the commands match link_sequence without its first entry, so the
    // sequence goes on from GET_PAR.
    EXPECT_EQ(names.mid(names.lastIndexOf(QStringLiteral("GET_PAR"))), link_sequence.mid(1));
}

// The sensor stops listening and drops its connection. The device must log the loss once, fall to
// fail_config, retry about every 3.5 s, and resume on a new connection once the sensor listens
// again.
TEST(k7k302_device, server_mode_retries_a_lost_sensor_every_3_5_s_and_resumes)
{
    server_session s;
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.device->wait_for_frames(2 * frame_samples));

    s.sensor.stop_listening();
    s.sensor.close_connections();
    const QString refused = QStringLiteral("Not connecting tcpSocket 127.0.0.1 : %1. Error string: 'Connection refused'")
                                .arg(s.port);
    ASSERT_TRUE(wait_until([&] { return log_lines(s.log, refused).size() >= 2; }, 15000));
    EXPECT_EQ(log_texts(s.log, QStringLiteral("Device disconnected!")), QStringList{"Device disconnected!"});
    EXPECT_EQ(s.device->status(), device::status_fail_config);
    const auto attempts = log_lines(s.log, QStringLiteral("connect_to_device"));
    ASSERT_GE(attempts.size(), 3u);
    // attempts[0] is the connect made at session start, so the gap from it to the first retry
    // spans the whole run. Only the gaps between retries are checked, against 3400 ms, which
    // allows for timer slack.
    for (std::size_t i = 2; i < attempts.size(); ++i)
        EXPECT_GE(log_ms(attempts[i]) - log_ms(attempts[i - 1]), 3400);

    // Listening again on the same port must succeed and return that port. The device's reconnect
    // becomes connection 2.
    ASSERT_EQ(s.sensor.listen(s.port), s.port);
    ASSERT_TRUE(wait_until([&] { return s.sensor.connections() == 2; }, 10000));
    const std::size_t before = s.device->frames();
    ASSERT_TRUE(s.device->wait_for_frames(before + 2 * frame_samples));
    EXPECT_EQ(names_on(s.sensor, 2), link_sequence);
    EXPECT_EQ(s.device->status(), device::status_ok);
}

TEST(k7k302_device, client_mode_keeps_listening_for_a_lost_sensor)
{
    config_home home;
    log_capture log;
    sensor_simulator sensor;
    const quint16 port = free_port();
    home.write_form(client_mode(QString(), port));
    plugin_device device(type);
    ASSERT_TRUE(device.adc()->start(QStringLiteral("sensor-4"), rate));
    ASSERT_TRUE(sensor.connect_to(port));
    ASSERT_TRUE(device.wait_for_frames(2 * frame_samples));
    // In client mode losing the sensor must change no status. The size of the history is kept so
    // this can be compared after the loss.
    const std::size_t statuses = device.statuses().size();

    sensor.close_connections();
    // "ALREADY" shows that the listener is kept rather than made again.
    const QString waiting = QStringLiteral("ALREADY the server is running on IP: [127.0.0.1] port: [%1]").arg(port);
    ASSERT_TRUE(wait_until([&] { return !log_lines(log, waiting).empty(); }));
    EXPECT_EQ(log_texts(log, QStringLiteral("Device disconnected!")).size(), 1);
    EXPECT_EQ(device.statuses().size(), statuses);
    EXPECT_EQ(device.status(), device::status_ok);

    ASSERT_TRUE(sensor.connect_to(port));
    const std::size_t before = device.frames();
    ASSERT_TRUE(device.wait_for_frames(before + 2 * frame_samples));
    EXPECT_EQ(names_on(sensor, 2), link_sequence);
}

// The sensor closes the link at GET_SERIAL without answering. The unanswered GET_SERIAL must not
// block the queue on the next connection, which must run the whole sequence.
TEST(k7k302_device, a_command_pending_when_the_link_is_lost_does_not_hold_the_queue)
{
    server_session s;
    s.sensor.close_on("GET_SERIAL");
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(wait_until([&] { return s.sensor.connections() == 2; }, 15000));
    ASSERT_TRUE(s.device->wait_for_frames(2 * frame_samples));
    EXPECT_EQ(names_on(s.sensor, 1), (QStringList{"STOP", "GET_PAR", "GET_SERIAL"}));
    EXPECT_EQ(names_on(s.sensor, 2), link_sequence);
    EXPECT_TRUE(delivered_from(*s.device, 0, 2 * frame_samples));
}

// Twenty start/stop cycles on one device and one simulator. Cycle n must open connection n, and
// every connection must close again.
TEST(k7k302_device, twenty_starts_and_stops_leave_no_connection_or_descriptor_behind)
{
    server_session s;
    int descriptors = 0;
    for (int cycle = 1; cycle <= 20; ++cycle) {
        SCOPED_TRACE(cycle);
        const std::size_t before = s.device->frames();
        ASSERT_TRUE(s.start());
        // Connection numbers equal cycle numbers only if each start opens exactly one new
        // connection.
        ASSERT_TRUE(wait_until([&] { return s.sensor.connections() == cycle; }));
        // The ring may still be handing on blocks of the last run: the new
        // run shows in the commands its connection received.
        ASSERT_TRUE(wait_until([&] { return s.sensor.received(cycle).contains(QByteArray("START\0", 6)); }));
        ASSERT_TRUE(s.device->wait_for_frames(before + 1));
        EXPECT_TRUE(s.device->adc()->stop());
        EXPECT_EQ(s.device->status(), device::status_idle);
        // A run ends with START's two zeros followed by STOP and one zero (12 bytes). The hex dump
        // on failure shows what came instead.
        ASSERT_TRUE(wait_until([&] { return s.sensor.received(cycle).endsWith(QByteArray("START\0\0STOP\0", 12)); }))
            << s.sensor.received(cycle).toHex(' ').toStdString();
        ASSERT_TRUE(wait_until([&] { return s.sensor.open_connections() == 0; }));
        // The baseline is taken after the first full cycle, so anything a first run opens once and
        // keeps is not counted. Later cycles must not add descriptors.
        if (cycle == 1)
            descriptors = open_descriptors();
    }
    EXPECT_EQ(open_descriptors(), descriptors);
    EXPECT_TRUE(wait_until([&] { return s.device->runs_stopped() == 20; }));
    EXPECT_EQ(s.device->runs_started(), 20);
}

// A raw listener that takes no more connections makes the device's connect attempt hang.
// Destroying the adc must end that attempt at once rather than wait for its time-out.
TEST(k7k302_device, destroying_it_during_a_connection_attempt_ends_its_thread_at_once)
{
    // A listener whose queue is full: connection attempts to it hang.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    // Port 0 in the bind lets the kernel choose the port, which getsockname then reads back. The
    // backlog of 0 keeps the accept queue as small as the kernel allows, and nothing is ever
    // accepted.
    ASSERT_EQ(::listen(listener, 0), 0);
    std::vector<int> fillers;
    const auto attempt = [&] {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(fd);
        return fd;
    };
    // Non-blocking connects fill the queue without blocking the test.
    for (int i = 0; i < 3; ++i)
        attempt();
    // If a further connect is still not writable after 300 ms, the queue is full. The device's
    // attempt will hang in the same way.
    pollfd probe{attempt(), POLLOUT, 0};
    ASSERT_EQ(::poll(&probe, 1, 300), 0) << "the listener still takes connections";

    config_home home;
    log_capture log;
    home.write_form(server_mode(ntohs(address.sin_port)));
    varn::hw::hw registry(varn::hw::hw::default_directory(), nullptr);
    std::unique_ptr<varn::hw::adc> adc(registry.create_adc(type, nullptr));
    ASSERT_TRUE(adc->start(QStringLiteral("hanging"), rate));
    ASSERT_TRUE(wait_until([&] { return !log_lines(log, QStringLiteral("connect_to_device")).empty(); }));
    QElapsedTimer t;
    t.start();
    // Destruction is timed so that the elapsed milliseconds appear if either log check fails.
    adc.reset();
    // The attempt is abandoned, not waited out: its 3 s limit never expires.
    EXPECT_TRUE(log_lines(log, QStringLiteral("Socket operation timed out")).empty()) << t.elapsed() << " ms";
    EXPECT_TRUE(log_lines(log, QStringLiteral("Connected tcpSocket")).empty());
    for (int fd : fillers)
        ::close(fd);
    ::close(listener);
}

// Without a form file, the device makes one from the shipped resource with mode 0600. It writes
// the file again on each connection and the file keeps that mode.
TEST(k7k302_device, the_form_file_is_made_from_the_resource_for_its_owner_only)
{
    config_home home;
    log_capture log;
    // The shipped form names a LAN sensor: a proxy on 127.0.0.1 that is not
    // there keeps the attempt on this host.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), free_port()));
    {
        plugin_device device(type);
        ASSERT_TRUE(device.adc()->start(QStringLiteral("lan"), rate));
        struct stat made{};
        ASSERT_EQ(::stat(QFile::encodeName(home.form_path()).constData(), &made), 0);
        // Only the permission bits are compared: read and write for the owner, nothing for group
        // or others.
        EXPECT_EQ(made.st_mode & 0777, 0600u);
        EXPECT_EQ(home.read_form(), config_home::shipped_form());
        ASSERT_TRUE(wait_until([&] {
            return !log_lines(log, QStringLiteral("Not connecting tcpSocket 192.168.1.10 : 7000. Error string: '")).empty();
        }));
        EXPECT_TRUE(wait_until([&] { return device.status() == device::status_fail_config; }));
        device.adc()->stop();
        // Rewritten on every connection, and still the owner's alone.
        struct stat rewritten{};
        ASSERT_EQ(::stat(QFile::encodeName(home.form_path()).constData(), &rewritten), 0);
        EXPECT_EQ(rewritten.st_mode & 0777, 0600u);
        EXPECT_EQ(home.read_form(), config_home::shipped_form());
    }
    // The application proxy is process-wide, so it is set back to none for the cases that follow.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
}

// An existing form must be left as it is, including its 0640 mode. Autonomous mode must start
// without any socket, neither connecting nor listening.
TEST(k7k302_device, an_existing_form_file_is_kept_and_autonomous_mode_makes_no_link)
{
    config_home home;
    log_capture log;
    home.write_form({{"Mode", "Autonomous"}, {"Name", "kept-name"}, {"IP address", "127.0.0.1"}});
    // Owner read/write plus group read, which is 0640, so the check below shows the mode was kept
    // rather than reset to 0600.
    ASSERT_TRUE(QFile::setPermissions(home.form_path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                            QFileDevice::ReadGroup));
    plugin_device device(type);
    ASSERT_TRUE(device.adc()->start(QStringLiteral("alone"), rate));
    ASSERT_TRUE(wait_until([&] { return !log_lines(log, QStringLiteral("[RUN] Start send cmd")).empty(); }));
    EXPECT_EQ(device.status(), device::status_ok);
    EXPECT_TRUE(log_lines(log, QStringLiteral("tcpSocket")).empty());
    EXPECT_TRUE(log_lines(log, QStringLiteral("the server is running")).empty());
    EXPECT_EQ(home.form_value(QStringLiteral("Name")), QStringLiteral("kept-name"));
    EXPECT_EQ(home.form_value(QStringLiteral("Mode")), QStringLiteral("Autonomous"));
    struct stat kept{};
    ASSERT_EQ(::stat(QFile::encodeName(home.form_path()).constData(), &kept), 0);
    EXPECT_EQ(kept.st_mode & 0777, 0640u);
    device.adc()->stop();
    EXPECT_EQ(device.status(), device::status_idle);
}

// A plain file stands where the form's folder would be made. start() still returns true, but no
// run begins and the device stays idle.
TEST(k7k302_device, a_form_file_that_cannot_be_made_leaves_it_stopped)
{
    config_home home;
    log_capture log;
    // A file where the folder of the form file would go.
    QFile blocker(home.root() + QLatin1Char('/') + QCoreApplication::applicationName());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    plugin_device device(type);
    EXPECT_TRUE(device.adc()->start(QStringLiteral("nowhere"), rate));
    EXPECT_EQ(device.status(), device::status_idle);
    EXPECT_FALSE(device.adc()->isRunning());
    EXPECT_EQ(device.runs_started(), 0);
    EXPECT_EQ(log_texts(log, QStringLiteral("json_file")), QStringList{"Error copy json_file"});
}

TEST(k7k302_device, a_new_configuration_restarts_a_running_device)
{
    server_session s;
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(s.device->wait_for_frames(2 * frame_samples));
    // A new configuration while running must stop the session on connection 1 and open connection
    // 2 with the full sequence.
    s.device->adc()->set_config(QJsonArray{QJsonObject{{"portNumber", 0}, {"name", "x"}}});
    EXPECT_TRUE(wait_until([&] { return s.sensor.received(1).endsWith(QByteArray("START\0\0STOP\0", 12)); }));
    ASSERT_TRUE(wait_until([&] { return s.sensor.connections() == 2; }));
    const std::size_t before = s.device->frames();
    ASSERT_TRUE(s.device->wait_for_frames(before + 2 * frame_samples));
    EXPECT_EQ(names_on(s.sensor, 2), link_sequence);
}
