/*
 * Helpers for the k7k302 plug-in tests. config_home points XDG_CONFIG_HOME at a temporary folder
 * and writes the device's form file there, taken from the shipped form with chosen values;
 * server_mode and client_mode give the values that aim the device at a simulator. The log helpers
 * parse the captured log files, and delivered_samples turns the device's three channels back into
 * the simulator's sample numbers, which delivered_from and delivered_frames check for continuity
 * and whole frames. server_session sets these up in the order they need: simulator listening, form
 * written, device created.
 */
#include "sensor_fixture.h"

#include "hw/adc.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QTime>
#include <QtNetwork/QTcpServer>

#include <gtest/gtest.h>

#include <cmath>

namespace varn::test::k7k302 {

config_home::config_home()
    : _previous(qgetenv("XDG_CONFIG_HOME"))
{
    // Must be set before any device is created, so the device reads and writes its form in this
    // folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(_dir.path()));
}

config_home::~config_home()
{
    // An empty previous value counts as unset, so the variable is removed rather than restored as
    // empty.
    if (_previous.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", _previous);
}

QString config_home::form_path() const
{
    // Folder, then application name, then k7k302.json.
    return _dir.path() + QLatin1Char('/') + QCoreApplication::applicationName() + QStringLiteral("/k7k302.json");
}

QJsonDocument config_home::shipped_form()
{
    // The build supplies the path. A failed open records a non-fatal failure, and parsing the
    // empty data gives a null document.
    QFile file(QStringLiteral(VARN_K7K302_FORM));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(file.readAll());
}

void config_home::write_form(const std::map<QString, QString>& values) const
{
    // QJsonObject::value returns copies, so every edit is written back level by level: entry into
    // entries, group into groups, groups into gui, gui into root.
    QJsonObject root = shipped_form().object();
    QJsonObject gui = root.value("config_gui").toObject();
    QJsonArray groups = gui.value("options").toArray();
    for (auto g = groups.begin(); g != groups.end(); ++g) {
        QJsonObject group = g->toObject();
        QJsonArray entries = group.value("values").toArray();
        for (auto e = entries.begin(); e != entries.end(); ++e) {
            QJsonObject entry = e->toObject();
            // Entries missing from the map keep their shipped values, and names the form doesn't
            // have are ignored.
            const auto it = values.find(entry.value("name").toString());
            if (it != values.end())
                entry["value"] = it->second;
            *e = entry;
        }
        group["values"] = entries;
        *g = group;
    }
    gui["options"] = groups;
    root["config_gui"] = gui;
    // Creates the application folder first; opening the file doesn't create it.
    QDir().mkpath(QFileInfo(form_path()).absolutePath());
    QFile file(form_path());
    // ASSERT returns from this void function on failure, so nothing is written.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(root).toJson());
}

QJsonDocument config_home::read_form() const
{
    QFile file(form_path());
    // A missing file gives an empty document, so form_value then returns an empty string.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll());
}

QString config_home::form_value(const QString& name) const
{
    // The first entry with that name across all groups wins.
    for (const auto& g : read_form().object().value("config_gui").toObject().value("options").toArray())
        for (const auto& e : g.toObject().value("values").toArray())
            if (e.toObject().value("name").toString() == name)
                return e.toObject().value("value").toString();
    return {};
}

std::map<QString, QString> server_mode(quint16 sensor_port)
{
    // The simulator listens on sensor_port on loopback, and the form aims the device there.
    return {{"Mode", "Server"}, {"IP address", "127.0.0.1"}, {"Port", QString::number(sensor_port)}};
}

std::map<QString, QString> client_mode(const QString& host_ip, quint16 host_port)
{
    // The device's address stays on loopback; host IP and host port are where the sensor side
    // connects.
    return {{"Mode", "Client"}, {"Host IP", host_ip}, {"Host port", QString::number(host_port)},
            {"IP address", "127.0.0.1"}};
}

quint16 free_port()
{
    // Port 0 lets the system choose. The server closes when it leaves scope, so the port is free
    // now, though nothing stops others from taking it later.
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

std::vector<log_entry> log_lines(const log_capture& log, const QString& text)
{
    // The result is dropped; the call is made so every line logged so far is in the files before
    // they are read.
    log.lines_matching(QString());
    // The five groups are level, a field that isn't kept, time, tag and text.
    static const QRegularExpression line(
        QStringLiteral("^\\[([^\\]]*)\\]::\\[([^\\]]*)\\]::\\[([^\\]]*)\\]::\\[([^\\]]*)\\]::(.*)$"));
    std::vector<log_entry> result;
    QDir folder(log.folder());
    // Only files named log_*, read in name order.
    for (const auto& name : folder.entryList({QStringLiteral("log_*")}, QDir::Files, QDir::Name)) {
        QFile f(folder.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const auto& raw : f.readAll().split('\n')) {
            const auto m = line.match(QString::fromUtf8(raw));
            if (m.hasMatch() && m.captured(5).contains(text))
                result.push_back({m.captured(1), m.captured(3), m.captured(4), m.captured(5)});
        }
    }
    return result;
}

QStringList log_texts(const log_capture& log, const QString& text)
{
    QStringList texts;
    for (const auto& e : log_lines(log, text))
        texts.append(e.text);
    return texts;
}

int log_ms(const log_entry& e)
{
    // Parses hh:mm:ss.zzz; for example, 00:00:01.250 gives 1250.
    return QTime::fromString(e.time, QStringLiteral("hh:mm:ss.zzz")).msecsSinceStartOfDay();
}

std::vector<std::int64_t> delivered_samples(const plugin_device& device)
{
    const auto channels = device.samples();
    std::vector<std::int64_t> numbers;
    // Anything but three channels yields an empty list.
    if (channels.size() != 3)
        return numbers;
    // Channels keep the default sensitivity of 0.001: a value is the
    // sensor's number divided by it.
    const auto value = [](double n) { return double(float(n)) / 0.001; };
    for (std::size_t i = 0; i < channels[0].size(); ++i) {
        // Recovers the number: channel 0 reading 3000 gives n = 3, so y must read −3000 and z
        // 1500.
        const double n = std::round(channels[0][i] * 0.001);
        // A missing y or z, or any mismatch, marks that sample as −1.
        const bool whole = i < channels[1].size() && i < channels[2].size() && channels[0][i] == value(n) &&
                           channels[1][i] == value(-n) && channels[2][i] == value(n / 2);
        numbers.push_back(whole ? std::int64_t(n) : -1);
    }
    return numbers;
}

::testing::AssertionResult delivered_from(const plugin_device& device, std::int64_t first, std::size_t count)
{
    const auto numbers = delivered_samples(device);
    // At least count samples are needed; extra ones must continue the run too.
    if (numbers.size() < count)
        return ::testing::AssertionFailure() << numbers.size() << " samples delivered, " << count << " expected";
    for (std::size_t i = 0; i < numbers.size(); ++i)
        if (numbers[i] != first + std::int64_t(i))
            return ::testing::AssertionFailure()
                   << "sample " << i << " is " << numbers[i] << ", expected " << first + std::int64_t(i);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult delivered_frames(const plugin_device& device, std::vector<std::int64_t>& frames)
{
    frames.clear();
    const auto numbers = delivered_samples(device);
    // A delivered run must be a whole number of the simulator's frames.
    if (numbers.size() % frame_samples != 0)
        return ::testing::AssertionFailure() << numbers.size() << " samples are not whole frames";
    for (std::size_t f = 0; f < numbers.size(); f += frame_samples) {
        const std::int64_t first = numbers[f];
        // A frame must start on a multiple of frame_samples, so first / frame_samples is its index
        // in the simulator's numbering.
        if (first < 0 || first % frame_samples != 0)
            return ::testing::AssertionFailure() << "delivered frame at sample " << f << " starts with " << first;
        for (std::size_t i = 1; i < std::size_t(frame_samples); ++i)
            if (numbers[f + i] != first + std::int64_t(i))
                return ::testing::AssertionFailure() << "delivered frame at sample " << f << " is torn at " << i;
        frames.push_back(first / frame_samples);
    }
    return ::testing::AssertionSuccess();
}

server_session::server_session()
{
    // The simulator must listen first so the form can carry its port, and the form must exist
    // before the device reads it.
    port = sensor.listen();
    home.write_form(server_mode(port));
    device = std::make_unique<plugin_device>(type);
}

server_session::~server_session()
{
    // The device is released first, while the simulator, log and configuration folder it used
    // still exist.
    device.reset();
}

bool server_session::start()
{
    // Starts the input "sensor" at the fixture rate.
    return device->adc()->start(QStringLiteral("sensor"), rate);
}

bool wait_until(const std::function<bool()>& done, int ms)
{
    // Defaults to 10 s, as the header declares.
    return plugin_device::wait_until(done, ms);
}

} // namespace varn::test::k7k302
