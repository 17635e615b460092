/*
 * Runs the serial ADC on its own thread. start records the port, builds the two channels at the
 * fixed frame rate and calls launch. launch starts one thread run and blocks on a semaphore until
 * run has sent the start command or failed. run reads the port in chunks and passes them through
 * packet_splitter to decode_packet, which decodes each packet's samples and feeds them to the
 * channels. A run ends on a stop request, a read error or a second without a complete packet, and
 * sends the stop command. While _should_run holds, the queued finished signal arms the reconnect
 * timer, and each retry looks the port up again.
 */
#include "device_k207_com.h"

#include "decode_context.h"
#include "packet_splitter.h"

#include "hw/analog_input.h"
#include "serial_ports/port_list.h"

#include "core/device.h"
#include "core/logger.h"

#include <QtCore/QTimer>
#include <QtSerialPort/QSerialPort>

#include <vector>

using namespace varn::k207_com;

namespace {

constexpr qint32 baud_rate = 6000000;
constexpr int reconnect_interval_ms = 100;
constexpr int watchdog_ms = 1000;
constexpr int read_wait_ms = 50;
constexpr int flush_wait_ms = 1000;
constexpr qint64 read_size = 65536;
// Given to every channel as its scale; decoded samples lie in [-1, 1).
constexpr double full_scale = 5.0;

} // namespace

device_k207_com::device_k207_com(QObject* parent)
    : adc(parent, false)
{
    _reconnect_timer = new QTimer(this);
    _reconnect_timer->setInterval(reconnect_interval_ms);
    // Single-shot, so each finished run arms one retry; the retry is dropped if stop ran meanwhile
    // or a run is already going.
    _reconnect_timer->setSingleShot(true);
    connect(_reconnect_timer, &QTimer::timeout, this, [this] {
        if (_should_run && !isRunning())
            launch();
    });
}

device_k207_com::~device_k207_com()
{
    // Waits for the thread before the members run uses are destroyed.
    stop();
}

QString device_k207_com::type() const
{
    return QStringLiteral("k207-com");
}

varn::hw::analog_input* device_k207_com::create_ai(int index)
{
    auto input = adc::create_ai(index);
    input->set_scale(full_scale);
    return input;
}

bool device_k207_com::start(QString id, double)
{
    // Ends any previous run; stop clears _should_run, which is set again below.
    stop();
    _device->set_status(varn::device::status_init);
    const QString name = id.trimmed();
    if (name.isEmpty()) {
        _device->set_status(varn::device::status_fail);
        Q_EMIT error(tr("k207-com"), tr("Specify a serial port name, for example COM3."));
        return false;
    }
    _id = name;
    // Keeps the named port's entry, and any USB identity it has, if it is listed now; find_port
    // works from it on every launch.
    _port_info = varn::serial_ports::port_named(_id);
    _should_run = true;
    _report_errors = true;
    // The requested rate is ignored; the device always runs at frame_rate.
    _rate = frame_rate;
    _count_ai = channels;
    _device->set_name(tr("k207-com") + QLatin1Char('[') + _id + QLatin1Char(']'));
    _device->set_id(_id);
    _device->set_rate(frame_rate);
    set_ai();
    apply_config();
    return launch();
}

bool device_k207_com::stop()
{
    _should_run = false;
    _reconnect_timer->stop();
    // Disconnected before waiting, so the end of this run does not arm the reconnect timer.
    disconnect(_finished_connection);
    _stop_requested.exchange(true);
    // Clears the running flag and waits for the thread.
    adc::stop();
    return _stop_ok;
}

bool device_k207_com::launch()
{
    // An empty name, from no match or from two matching adapters, makes run fail at once.
    _port_name = find_port();
    _device->set_status(varn::device::status_init);
    _stop_requested.exchange(false);
    _started = false;
    _stop_ok = true;
    _is_running = true;
    disconnect(_finished_connection);
    // Queued, so on_thread_finished runs on this object's thread after run has returned; it stays
    // connected after a failed launch, so that run's end arms the next retry.
    _finished_connection =
        connect(this, &QThread::finished, this, &device_k207_com::on_thread_finished, Qt::QueuedConnection);
    QThread::start(QThread::HighestPriority);
    // run releases this once on each path: after the stream has started, or in fail_start.
    _started_semaphore.acquire();
    if (_started)
        return true;
    wait();
    _joined.after_wait();
    _is_running = false;
    // The retries that follow stay silent until the stream runs again.
    _report_errors = false;
    return false;
}

void device_k207_com::on_thread_finished()
{
    // Ignores a run that stop ended and a signal arriving after a new run has begun.
    if (!_should_run || isRunning())
        return;
    _is_running = false;
    _reconnect_timer->start();
}

QString device_k207_com::find_port()
{
    // With a known identity the port is searched among the listed ports; no match or more than one
    // yields an empty name.
    if (_port_info.has_usb_identity()) {
        QString found;
        int matches = 0;
        for (const auto& port : varn::serial_ports::available_ports()) {
            if (!port.same_identity(_port_info))
                continue;
            // Two adapters with one identity: opening either could be wrong.
            if (++matches > 1)
                return {};
            found = port.name;
        }
        return found;
    }
    // The identity is taken as soon as the named port is listed.
    const auto listed = varn::serial_ports::port_named(_id);
    if (!listed.is_null())
        _port_info = listed;
    return _id;
}

bool device_k207_com::send_command(QSerialPort& port, char command)
{
    if (port.write(&command, 1) != 1)
        return false;
    // Waits in steps of flush_wait_ms until nothing is queued; one timed-out step fails the
    // command.
    while (port.bytesToWrite() > 0)
        if (!port.waitForBytesWritten(flush_wait_ms))
            return false;
    return true;
}

void device_k207_com::fail_start(const QString& title, const QString& message)
{
    _device->set_status(varn::device::status_fail);
    // Read before the release, because launch, woken by it, sets _report_errors false after a
    // failed run.
    const bool report = _report_errors;
    _started_semaphore.release();
    if (report)
        Q_EMIT error(title, message);
}

void device_k207_com::run()
{
    QSerialPort port;
    port.setPortName(_port_name);
    const bool opened = !_port_name.isEmpty() && port.setBaudRate(baud_rate) &&
                        port.setDataBits(QSerialPort::Data8) && port.setParity(QSerialPort::NoParity) &&
                        port.setStopBits(QSerialPort::OneStop) && port.setFlowControl(QSerialPort::NoFlowControl) &&
                        port.open(QIODevice::ReadWrite);
    if (!opened) {
        fail_start(tr("k207-com: serial port"), port.errorString());
        return;
    }
    // The message is taken before the stop command is tried, and the stop command's result is kept
    // for stop to return.
    if (!port.clear(QSerialPort::Input) || !send_command(port, start_command)) {
        const QString message = port.errorString();
        _stop_ok = send_command(port, stop_command);
        fail_start(tr("k207-com: start failed"), message);
        return;
    }
    _started = true;
    _report_errors = true;
    _device->set_status(varn::device::status_ok);
    _started_semaphore.release();

    packet_splitter splitter;
    decode_context context;
    std::vector<char> received(read_size);
    QString error_text;
    // decode_packet restarts the watchdog on each complete packet.
    context.watchdog.start();
    const auto decode = [&](const unsigned char* payload, std::uint32_t counter, bool gap) {
        decode_packet(context, payload, counter, gap);
    };
    const auto failed = [&port] {
        const auto e = port.error();
        // A timeout of waitForReadyRead is not a failure.
        return e != QSerialPort::NoError && e != QSerialPort::TimeoutError;
    };
    while (!_stop_requested.load()) {
        // Bytes that hold no complete packet, such as a stream with no magic, do not restart the
        // watchdog, so the run ends after one second.
        if (context.watchdog.elapsed() >= watchdog_ms) {
            error_text = tr("No complete ADC packets received for 1 second.");
            break;
        }
        // Reads whatever is buffered without waiting; otherwise it waits at most read_wait_ms, so
        // the stop flag and watchdog are checked again within about 50 ms.
        if (port.bytesAvailable() > 0 || port.waitForReadyRead(read_wait_ms)) {
            const qint64 length = port.read(received.data(), read_size);
            if (failed() || length < 0) {
                error_text = port.errorString();
                break;
            }
            splitter.split_packets(received.data(), std::size_t(length), decode);
        } else if (failed()) {
            error_text = port.errorString();
            break;
        }
    }

    // Sent on every exit from the loop, a stop request included.
    _stop_ok = send_command(port, stop_command);
    const QString port_error = port.errorString();
    port.close();
    // Idle only when nothing failed; a read error or a failed stop command marks the device
    // failed.
    _device->set_status(error_text.isEmpty() && _stop_ok ? varn::device::status_idle : varn::device::status_fail);
    if (!error_text.isEmpty())
        Q_EMIT error(tr("k207-com: read failed"), error_text);
    if (!_stop_ok)
        Q_EMIT error(tr("k207-com: stop failed"), port_error);
}

void device_k207_com::decode_packet(decode_context& context, const unsigned char* payload, std::uint32_t counter,
                                    bool gap)
{
    context.watchdog.restart();
    if (gap) {
        varn::logger::warning(QStringLiteral("k207-com"),
                              QStringLiteral("k207-com: packet counter discontinuity at %1").arg(counter));
        report_lost_packets();
    }
    // One call passes all 960 samples in wire order, the two channels interleaved.
    decode_samples(payload, context.samples.data());
    set_ai_data(context.samples.data(), samples_per_packet);
}

void device_k207_com::report_lost_packets()
{
    Q_EMIT lost_buffer();
    // As for an overrun of the ring: the discontinuity at once on this
    // thread, the node's notice on the node's own thread.
    Q_EMIT _device->data_discontinuity();
    QMetaObject::invokeMethod(_device, [node = _device] { Q_EMIT node->lost_buffer(); });
}
