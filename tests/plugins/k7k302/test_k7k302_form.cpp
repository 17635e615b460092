/*
 * Tests for the k7k302 plugin's settings form. They check that form entries map to the parameter
 * record and back, and that every pattern in the shipped form compiles. With a linked simulator
 * they check the static and battery forms, falling back to the local file, applying values, and
 * the command buttons; without a link they check first configuration onto a mounted sensor volume
 * and random spoiling of form and device files. `answers` gathers the node's signals from any
 * thread under one mutex, `sent_as_queued` checks the command names sent after the link sequence,
 * and the two session structs build the devices each test starts from.
 */
#include "k7k302/form_record.h"
#include "k7k302/parameter_record.h"

#include "sensor_fixture.h"

#include "hw/adc.h"

#include "core/device.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <iostream>
#include <mutex>

using namespace varn;
using namespace varn::test;
using namespace varn::test::k7k302;
using varn::k7k302::parameter_record;

namespace {

// The node's answers to the settings form, from whichever thread they come.
struct answers
{
    // Guards all four lists: the handlers run on whichever thread emits, while the test thread
    // reads through `get`; mutable so the const `get` can lock it.
    mutable std::mutex mutex;
    // One element per static-form answer, in arrival order, so tests can expect a whole sequence
    // such as {0, 1} or {0, 2}.
    std::vector<int> static_form;
    std::vector<bool> apply;
    std::vector<bool> call;
    std::vector<std::pair<QStringList, QStringList>> dynamic_form;

    // Each handler uses a direct connection with the node as context and captures `this`, so this
    // record must outlive every emission; `linked_session` resets the device first for that
    // reason.
    explicit answers(varn::device* node)
    {
        QObject::connect(node, &varn::device::send_create_gui_static_config, node,
                         [this](int r) { add(static_form, r); }, Qt::DirectConnection);
        QObject::connect(node, &varn::device::send_response_apply_gui_static_config, node,
                         [this](bool r) { add(apply, r); }, Qt::DirectConnection);
        QObject::connect(node, &varn::device::send_response_request_call_function, node,
                         [this](bool r) { add(call, r); }, Qt::DirectConnection);
        QObject::connect(node, &varn::device::send_create_gui_dynamic_config, node,
                         [this](QStringList n, QStringList v) { add(dynamic_form, std::make_pair(n, v)); },
                         Qt::DirectConnection);
    }
    // Appends a copy of the value under the lock.
    template <class T, class V>
    void add(T& list, V v)
    {
        std::lock_guard lock(mutex);
        list.push_back(v);
    }
    // Returns a snapshot copied under the lock, so the caller can inspect it without holding the
    // mutex while the device thread keeps appending.
    template <class T>
    T get(const T& list) const
    {
        std::lock_guard lock(mutex);
        return list;
    }
};

QString entry_value(const QJsonDocument& form, const QString& name)
{
    for (const auto& group : form.object().value("config_gui").toObject().value("options").toArray())
        for (const auto& entry : group.toObject().value("values").toArray())
            if (entry.toObject().value("name").toString() == name)
                return entry.toObject().value("value").toString();
    return QStringLiteral("<none>");
}

// The form is taken by value, so only the copy is edited; entries whose names are not in `values`
// keep their value, and names in `values` that no entry has are ignored.
QJsonDocument with_values(QJsonDocument form, const std::map<QString, QString>& values)
{
    varn::k7k302::walk_form(form, [&](QJsonObject& entry, const QString& name) {
        const auto it = values.find(name);
        if (it != values.end())
            entry["value"] = it->second;
    });
    return form;
}

// True once the commands after the link's own sequence are `queued`, in
// order, each sent once or again: an answer that meets stream frames still
// on their way is an error answer, and the command goes again. With `then`,
// what follows them (the stream's own restarts) is not looked at.
::testing::AssertionResult sent_as_queued(const sensor_simulator& sensor, const QStringList& queued, bool then = false,
                                          int ms = 10000)
{
    // For {"STOP", "GET_PAR"} this builds "^(?:STOP )+(?:GET_PAR )+", with "$" added unless
    // `then`; so "STOP STOP GET_PAR " matches, while "STOP GET_PAR START " matches only with
    // `then`.
    QString pattern = QStringLiteral("^");
    for (const auto& name : queued)
        pattern += QStringLiteral("(?:%1 )+").arg(name);
    const QRegularExpression re(then ? pattern : pattern + QLatin1Char('$'));
    QString sent;
    // `sent` is rebuilt on every poll, so a failure reports the last snapshot of the commands.
    const bool matched = wait_until([&] {
        sent.clear();
        // Drops the commands of the link's own sequence; each name gets a trailing space to fit
        // the pattern.
        for (const auto& name : sensor.command_names().mid(link_sequence.size()))
            sent += name + QLatin1Char(' ');
        return re.match(sent).hasMatch();
    }, ms);
    if (matched)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "sent: " << sent.toStdString() << " queued: " << queued.join(' ').toStdString();
}

// A started device with a linked simulator in Server mode, streaming.
struct linked_session : server_session
{
    // Initialised after the `server_session` base, so the device already exists and the handlers
    // are connected before the constructor body starts it.
    answers heard{device->node()};

    // Starts, waits until at least the link sequence has been sent, then waits for two frames'
    // worth of samples, so each test begins from a streaming device.
    linked_session()
    {
        EXPECT_TRUE(start());
        EXPECT_TRUE(wait_until([&] { return sensor.command_names().size() >= link_sequence.size(); }));
        EXPECT_TRUE(device->wait_for_frames(2 * frame_samples));
    }
    // The device's thread may still answer until the device is gone, so it
    // goes before the record it answers into.
    ~linked_session() { device.reset(); }
};

QByteArray read_bytes(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file gives the marker "<missing>", so comparisons with expected
    // content fail visibly.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void write_bytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // ASSERT in a void helper returns only from this helper, not from the calling test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Random mutations of a valid document: bytes flipped, cut, grown, types
// and sizes that no form has.
QByteArray mutate(const QByteArray& valid, QRandomGenerator& random)
{
    QByteArray b = valid;
    // Picks one of six mutations with equal chance; 5 falls to the default case.
    switch (random.bounded(6)) {
    case 0:
        // Overwrites 1 to 7 random positions (the upper bound is exclusive) with random bytes; the
        // empty check guards `bounded(0)`.
        for (int i = 0, n = random.bounded(1, 8); i < n && !b.isEmpty(); ++i)
            b[random.bounded(int(b.size()))] = char(random.bounded(256));
        return b;
    case 1:
        // Keeps a prefix of 0 to size bytes, both ends included.
        return b.left(random.bounded(int(b.size()) + 1));
    case 2:
        // Replaces every string value with the start of an array, so values are no longer plain
        // strings.
        return b.replace("\"value\": \"", "\"value\": [1, {\"a\": null}, \"");
    case 3:
        // Renames every "values" key, so the groups lose their entries while the document may
        // still parse.
        return b.replace("\"values\"", "\"valuez\"");
    case 4:
        // A well-formed document whose one Name value is 1 << 20 = 1048576 bytes of 'x'.
        return QByteArray("{\"config_gui\": {\"options\": [{\"values\": [{\"name\": \"Name\", \"value\": \"") +
               QByteArray(1 << 20, 'x') + "\"}]}]}}";
    default:
        // 10001 unclosed brackets: deep nesting that never parses.
        return QByteArray("[") + QByteArray(10000, '[');
    }
}

} // namespace

TEST(k7k302_form, record_and_form_map_both_ways)
{
    // Each row gives the text put into the form and the text expected back after a round trip
    // through the record: "0.00001" comes back as "1e-05" and "1234567" as "1.23457e+06", a
    // 40-character Name is cut to 32, a 9-digit port to 8 digits, and "five" or an empty field
    // gives "0".
    const struct
    {
        const char* name;
        QString form;
        QString back;
    } cases[] = {
        {"Value type", "Displacement", "Displacement"},
        {"X axis", "12.5", "12.5"},
        {"Y axis", "", "0"},
        {"Z axis", "0.00001", "1e-05"},
        {"Acceleration LPF", "1234567", "1.23457e+06"},
        {"Name", QString(40, 'n'), QString(32, 'n')},
        {"Host port", "123456789", "12345678"},
        {"Record legth, sec", "five", "0"},
        {"Range", "+-20g", "+-20g"},
        {"Enable", "Yes", "Yes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        parameter_record record;
        QJsonObject entry{{"name", c.name}, {"value", c.form}};
        varn::k7k302::read_gui_value(c.name, entry, record);
        // Preset to "before", so a fill that writes nothing shows up as "before".
        QJsonObject back{{"name", c.name}, {"value", "before"}};
        varn::k7k302::fill_gui_value(back, c.name, record);
        EXPECT_EQ(back.value("value").toString(), c.back);
    }
    // "Enable" is "Yes" for any number but 0; a "Mode" that names no mode
    // leaves the value as it was; other names are left alone.
    parameter_record record;
    record.set_integer("Enable", 7);
    record.set_integer("Mode", 9);
    for (const auto& [name, expected] : {std::pair{"Enable", "Yes"}, {"Mode", "before"}, {"Unknown", "before"}}) {
        QJsonObject entry{{"name", name}, {"value", "before"}};
        varn::k7k302::fill_gui_value(entry, name, record);
        EXPECT_EQ(entry.value("value").toString(), QString::fromLatin1(expected)) << name;
    }
}

// Both key spellings are checked, and the count guards against the test passing with no pattern
// examined.
TEST(k7k302_form, every_pattern_of_the_shipped_form_compiles)
{
    int patterns = 0;
    for (const auto& group : config_home::shipped_form().object().value("config_gui").toObject().value("options").toArray())
        for (const auto& value : group.toObject().value("values").toArray())
            for (const char* key : {"regexp", "reg_exp"}) {
                const QJsonValue p = value.toObject().value(key);
                if (p.isUndefined())
                    continue;
                ++patterns;
                const QRegularExpression re(p.toString());
                EXPECT_TRUE(re.isValid()) << p.toString().toStdString() << ": " << re.errorString().toStdString();
            }
    EXPECT_GT(patterns, 0);
}

TEST(k7k302_form, static_form_from_a_linked_sensor_then_the_battery_form)
{
    linked_session s;
    s.sensor.set_answer_hook([](const QByteArray& name, QByteArray answer) {
        if (name == "GET_PAR") {
            // Offsets count past the answer's first four bytes; writing 2 at Value type must come
            // back as "Displacement".
            qToLittleEndian<std::int32_t>(2, answer.data() + 4 + 216); // Value type
            // Stores the float 12.5 by its bit pattern, little-endian, as the record holds it.
            qToLittleEndian(std::bit_cast<std::uint32_t>(12.5f), answer.data() + 4 + 196); // X axis
        }
        return answer;
    });
    // Both requests go out at once; the expected commands show each one wrapped in its own STOP
    // and START, the static request first.
    Q_EMIT s.device->node()->request_gui_static_config();
    Q_EMIT s.device->node()->request_gui_dynamic_config();
    ASSERT_TRUE(wait_until([&] { return !s.heard.get(s.heard.static_form).empty(); }));
    ASSERT_TRUE(wait_until([&] { return !s.heard.get(s.heard.dynamic_form).empty(); }));
    EXPECT_TRUE(sent_as_queued(s.sensor, {"STOP", "GET_PAR", "START", "STOP", "GET_BAT", "START"}));
    // A parameter block spoilt by frames still on their way answers 1 at
    // once and is asked again; the form itself answers 1 too.
    const auto static_answers = s.heard.get(s.heard.static_form);
    EXPECT_TRUE(std::all_of(static_answers.begin(), static_answers.end(), [](int r) { return r == 1; }));

    const QJsonDocument form = s.device->node()->get_gui_config();
    EXPECT_EQ(entry_value(form, "Value type"), "Displacement");
    EXPECT_EQ(entry_value(form, "X axis"), "12.5");
    EXPECT_EQ(entry_value(form, "Name"), "7K302_SIM");
    // The local file holds the same form, indented.
    const QByteArray file = read_bytes(s.home.form_path());
    // The parsed file must equal the form, and the four-space indent before "config_gui" shows it
    // was written indented.
    EXPECT_EQ(QJsonDocument::fromJson(file), form);
    EXPECT_TRUE(file.contains("\n    \"config_gui\""));

    const auto dynamic = s.heard.get(s.heard.dynamic_form).front();
    EXPECT_EQ(dynamic.first, (QStringList{"Battery, V", "Charge status"}));
    EXPECT_EQ(dynamic.second, (QStringList{"3.70", "On"}));
    EXPECT_EQ(log_lines(s.log, "[get_gui_static_config]").at(0).tag, "dev 7k302");
    EXPECT_EQ(log_lines(s.log, "[get_gui_denamic_config]").at(0).tag, "dev 7k302");
}

// With one GET_PAR left unanswered, the node answers 0, then 1 with the form from the file; 8000
// ms leaves room for the 3 s time-out.
TEST(k7k302_form, a_static_form_not_answered_in_3_s_comes_from_the_file)
{
    linked_session s;
    s.sensor.ignore("GET_PAR", 1);
    Q_EMIT s.device->node()->request_gui_static_config();
    ASSERT_TRUE(wait_until([&] { return s.heard.get(s.heard.static_form).size() >= 2; }, 8000));
    EXPECT_EQ(s.heard.get(s.heard.static_form), (std::vector<int>{0, 1}));
    // The queue was emptied: GET_PAR is not asked again, the stream resumes.
    EXPECT_TRUE(s.device->wait_for_frames(s.device->frames() + frame_samples));
    // `then` is set because the stream's later restarts add commands after START.
    EXPECT_TRUE(sent_as_queued(s.sensor, {"STOP", "GET_PAR", "START"}, true));
    EXPECT_EQ(s.sensor.command_names().mid(link_sequence.size()).count("GET_PAR"), 1);
    EXPECT_EQ(log_texts(s.log, "timeout read gui config").size(), 1);
    EXPECT_EQ(entry_value(s.device->node()->get_gui_config(), "Name"), "7K302_SIM");
}

// No simulator is linked, so the node answers 0 and then 2, taking the Name from the file written
// before start.
TEST(k7k302_form, without_a_link_the_form_comes_from_the_file_with_answer_2)
{
    config_home home;
    log_capture log;
    home.write_form({{"Mode", "Autonomous"}, {"Name", "from-file"}});
    plugin_device device(type);
    answers heard(device.node());
    ASSERT_TRUE(device.adc()->start("s", rate));
    Q_EMIT device.node()->request_gui_static_config();
    ASSERT_TRUE(wait_until([&] { return heard.get(heard.static_form).size() >= 2; }, 8000));
    EXPECT_EQ(heard.get(heard.static_form), (std::vector<int>{0, 2}));
    EXPECT_EQ(entry_value(device.node()->get_gui_config(), "Name"), "from-file");
}

TEST(k7k302_form, applied_values_reach_the_sensor_in_set_par_and_the_file)
{
    linked_session s;
    // Points the form at the simulator's own port, so the device stays linked after the edit is
    // applied.
    const QJsonDocument edited =
        with_values(config_home::shipped_form(), {{"Mode", "Server"}, {"IP address", "127.0.0.1"},
                                                  {"Port", QString::number(s.port)}, {"X axis", "12.5"},
                                                  {"Value type", "Velocity"}, {"Name", "edited"}});
    Q_EMIT s.device->node()->apply_gui_static_config(edited);
    ASSERT_TRUE(wait_until([&] { return !s.heard.get(s.heard.apply).empty(); }));
    EXPECT_EQ(s.heard.get(s.heard.apply), std::vector<bool>{true});
    // Applying is expected to send STOP, STOP, SET_PAR and START in that order.
    EXPECT_TRUE(sent_as_queued(s.sensor, {"STOP", "STOP", "SET_PAR", "START"}));

    // The expected bytes come from the same edited document through `read_form`, so the test
    // compares whole blocks, not single fields.
    parameter_record expected;
    varn::k7k302::read_form(edited, expected);
    QByteArray set_par;
    // Keeps the payload of the last SET_PAR sent.
    for (const auto& c : s.sensor.commands())
        if (c.name == "SET_PAR")
            set_par = c.payload;
    EXPECT_EQ(set_par, expected.block());
    const QByteArray file = read_bytes(s.home.form_path());
    EXPECT_EQ(QJsonDocument::fromJson(file), edited);
    EXPECT_TRUE(file.contains("\n    \"config_gui\""));
}

TEST(k7k302_form, buttons_queue_their_commands)
{
    const struct
    {
        const char* function;
        QStringList commands;
        bool answered;
    } cases[] = {
        {"cmd_synhr", {"STOP", "STOP", "SYNHR", "START"}, true},
        {"cmd_stop", {"STOP"}, false},
        {"cmd_reboot", {"STOP", "STOP", "START"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        // A fresh session per case keeps each case's command list apart.
        linked_session s;
        Q_EMIT s.device->node()->request_call_function(c.function);
        EXPECT_TRUE(sent_as_queued(s.sensor, c.commands));
        if (c.answered) {
            EXPECT_TRUE(wait_until([&] { return s.heard.get(s.heard.call) == std::vector<bool>{true}; }));
        }
    }
    // SYNHR carries the date and time of the workstation.
    linked_session s;
    Q_EMIT s.device->node()->request_call_function("cmd_synhr");
    EXPECT_TRUE(sent_as_queued(s.sensor, {"STOP", "STOP", "SYNHR", "START"}));
    for (const auto& c : s.sensor.commands())
        if (c.name == "SYNHR") {
            ASSERT_EQ(c.payload.size(), 6);
            // Byte 0 must be today's day; byte 2 must be the year plus 48 taken modulo 256, which
            // fits one byte.
            EXPECT_EQ(int(c.payload[0]), QDate::currentDate().day());
            EXPECT_EQ(int(c.payload[2]), (QDate::currentDate().year() + 48) % 256);
        }
}

namespace {

// A stopped device over a form in Autonomous mode, with the volumes the
// first configuration may find.
struct first_config_session
{
    config_home home;
    log_capture log;
    // Held by pointer so they can be built in the body, only after the form has been written.
    std::unique_ptr<plugin_device> device;
    std::unique_ptr<answers> heard;
    QTemporaryDir media;

    first_config_session()
    {
        // The form is written before the device exists, so the device starts in Autonomous mode.
        home.write_form({{"Mode", "Autonomous"}});
        device = std::make_unique<plugin_device>(type);
        heard = std::make_unique<answers>(device->node());
        EXPECT_TRUE(device->adc()->start("s", rate));
        // The thread reads and rewrites the form as it begins: only then is
        // the file the test's alone.
        EXPECT_TRUE(wait_until([&] { return !log_lines(log, "[RUN] Start send cmd").empty(); }));
    }

    // A volume at `relative` under the media folder; with the sensor's
    // entries when `sensor`.
    QString volume(const QString& relative, bool sensor, const QByteArray& device_json = "{\"keep\": 5, \"ip\": \"old\"}")
    {
        // Creates the folder; a sensor volume also gets Boot, Distr and a device.json with the
        // given content.
        const QString root = media.filePath(relative);
        QDir().mkpath(root);
        if (sensor) {
            QDir(root).mkdir("Boot");
            QDir(root).mkdir("Distr");
            write_bytes(root + "/device.json", device_json);
        }
        return root;
    }
    // Hands the volumes to the adc as a list of maps, one per mount point.
    void mount(const QVariantList& volumes) { device->adc()->setProperty("mounted_volumes", volumes); }
    static QVariantMap entry(const QString& root, bool read_only = false)
    {
        return {{"root", root}, {"valid", true}, {"ready", true}, {"read_only", read_only}};
    }
    // Counts the apply answers first, then returns only those that arrive after this call; if none
    // comes before `wait_until` gives up, the result is empty.
    std::vector<bool> apply(const QStringList& texts)
    {
        const auto before = heard->get(heard->apply).size();
        Q_EMIT device->node()->apply_first_config(texts);
        wait_until([&] { return heard->get(heard->apply).size() > before; });
        const auto all = heard->get(heard->apply);
        return {all.begin() + std::ptrdiff_t(before), all.end()};
    }
};

} // namespace

TEST(k7k302_form, a_first_configuration_goes_onto_the_sensor_volume_and_into_the_form)
{
    first_config_session s;
    // A mount point whose own path holds the words, with nothing of the
    // sensor's on it, comes first and is passed over.
    const QString decoy = s.volume("Boot Distr device.json", false);
    QDir(decoy).mkdir("photos");
    write_bytes(decoy + "/notes.txt", "{}");
    const QString read_only = s.volume("ro", true);
    const QString sensor = s.volume("usb", true);
    s.mount({first_config_session::entry(decoy), first_config_session::entry(read_only, true),
             first_config_session::entry(sensor)});
    const QByteArray form_before = read_bytes(s.home.form_path());

    // Two texts are refused: neither device.json nor the form file changes.
    EXPECT_EQ(s.apply({"net", "pass"}), std::vector<bool>{false});
    EXPECT_EQ(read_bytes(sensor + "/device.json"), QByteArray("{\"keep\": 5, \"ip\": \"old\"}"));
    EXPECT_EQ(read_bytes(s.home.form_path()), form_before);

    // With three texts, device.json keeps its other keys, has "ip" replaced, and gains my_name and
    // my_password; the read-only volume is left as it was.
    EXPECT_EQ(s.apply({"net", "pass", "10.0.0.5"}), std::vector<bool>{true});
    const QJsonObject written = QJsonDocument::fromJson(read_bytes(sensor + "/device.json")).object();
    EXPECT_EQ(written, (QJsonObject{{"keep", 5}, {"ip", "10.0.0.5"}, {"my_name", "net"}, {"my_password", "pass"}}));
    EXPECT_EQ(read_bytes(read_only + "/device.json"), QByteArray("{\"keep\": 5, \"ip\": \"old\"}"));
    // Exactly one FIND line, naming the writable sensor volume, not the decoy or the read-only
    // one.
    EXPECT_EQ(log_texts(s.log, "!!! FIND Device 7K302"), QStringList{"!!! FIND Device 7K302 " + sensor});
    const QJsonDocument form = s.home.read_form();
    EXPECT_EQ(entry_value(form, "Name"), "net");
    EXPECT_EQ(entry_value(form, "Password"), "pass");
    EXPECT_EQ(entry_value(form, "IP address"), "10.0.0.5");

    // No sensor volume at all.
    s.mount({first_config_session::entry(decoy)});
    // With only the decoy mounted, the apply is refused.
    EXPECT_EQ(s.apply({"a", "b", "c"}), std::vector<bool>{false});
}

TEST(k7k302_fuzz, form_and_device_files_that_do_not_parse_are_left_as_they_are)
{
    // A fixed, printed seed makes any failing round repeatable.
    const quint32 seed = 0x7302u;
    std::cout << "seed " << seed << std::endl;
    QRandomGenerator random(seed);
    first_config_session s;
    const QString sensor = s.volume("usb", true);
    s.mount({first_config_session::entry(sensor)});
    const QByteArray form = config_home::shipped_form().toJson();
    const QByteArray device_json = "{\"keep\": [1, 2, {\"x\": \"y\"}], \"my_name\": \"n\"}";
    // Bounded both by 150 rounds and by 60 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int round = 0; round < 150 && std::chrono::steady_clock::now() < deadline; ++round) {
        SCOPED_TRACE(round);
        const QByteArray bad_form = mutate(form, random);
        write_bytes(s.home.form_path(), bad_form);
        QJsonDocument built;
        // Builds the form by its method name; the result is not checked, only what happens to the
        // file.
        QMetaObject::invokeMethod(s.device->adc(), "create_json_gui_config", Q_RETURN_ARG(QJsonDocument, built));
        // A mutation that still parses as an object, such as the renamed key, may be rewritten, so
        // the file is compared only when it is not an object.
        if (!QJsonDocument::fromJson(bad_form).isObject()) {
            EXPECT_EQ(read_bytes(s.home.form_path()), bad_form);
        }

        const QByteArray bad_device = mutate(device_json, random);
        write_bytes(sensor + "/device.json", bad_device);
        // The answer is not checked; device.json must stay byte for byte as written whenever it
        // does not parse as an object.
        s.apply({"n", "p", "1.2.3.4"});
        if (!QJsonDocument::fromJson(bad_device).isObject()) {
            EXPECT_EQ(read_bytes(sensor + "/device.json"), bad_device);
        }
    }
}
