#pragma once

#include "harness/plugin_device.h"
#include "simulator/sensor_simulator.h"
#include "support/log_capture.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace varn::test::k7k302 {

inline const QString type = QStringLiteral("k7k302");
// What the device asks each time a link is made.
inline const QStringList link_sequence{"STOP", "GET_PAR", "GET_SERIAL", "GET_MEAS", "GET_BAT", "START"};
// Two frames per block of the ring (0.1 s).
constexpr double rate = 17920.0;
constexpr int frame_samples = sensor_simulator::samples_per_frame;

// A configuration folder of the test's own (the device keeps its form file
// under the first generic configuration location) for the life of the
// object.
class config_home
{
public:
    config_home();
    ~config_home();
    config_home(const config_home&) = delete;
    config_home& operator=(const config_home&) = delete;

    QString root() const { return _dir.path(); }
    // Where the device keeps "k7k302.json".
    QString form_path() const;
    // The shipped form with these entries' values replaced.
    void write_form(const std::map<QString, QString>& values) const;
    QJsonDocument read_form() const;
    QString form_value(const QString& name) const;

    static QJsonDocument shipped_form();

private:
    QTemporaryDir _dir;
    QByteArray _previous;
};

// The entries that point the device at a simulator in either mode.
std::map<QString, QString> server_mode(quint16 sensor_port);
std::map<QString, QString> client_mode(const QString& host_ip, quint16 host_port);
// A port nobody listens on now.
quint16 free_port();

struct log_entry
{
    QString level;
    QString time;
    QString tag;
    QString text;
};

// Every line of the captured log whose text contains `text`, once all lines
// logged so far are written.
std::vector<log_entry> log_lines(const log_capture& log, const QString& text = QString());
QStringList log_texts(const log_capture& log, const QString& text);
// Milliseconds of the day of a log line.
int log_ms(const log_entry& e);

// The simulator's sample numbers as delivered: every sample's x, y and z
// must belong together exactly (else the number is −1).
std::vector<std::int64_t> delivered_samples(const plugin_device& device);
// True when the delivered samples are exactly first, first + 1, ... for
// `count` samples or more.
::testing::AssertionResult delivered_from(const plugin_device& device, std::int64_t first, std::size_t count);
// Frames delivered so far, as the indices of the simulator's frames; fails
// when a delivered piece is not a whole frame of the simulator.
::testing::AssertionResult delivered_frames(const plugin_device& device, std::vector<std::int64_t>& frames);

bool wait_until(const std::function<bool()>& done, int ms = 10000);

// A device on a simulator in the sensor's Server mode, streaming without a
// limit once asked.
struct server_session
{
    config_home home;
    log_capture log;
    sensor_simulator sensor;
    quint16 port = 0;
    std::unique_ptr<plugin_device> device;

    server_session();
    ~server_session();
    bool start();
};

} // namespace varn::test::k7k302
