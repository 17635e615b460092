/*
 * Drives one streamer slot through a link state that two threads share. The GUI thread asks for
 * the streamer configuration over HTTP until one is accepted, which moves the link to configured.
 * The loop in run then opens the TCP data port and moves the link to connecting and then
 * connected, or to dropped on an error, a close or a timeout. A 100 ms state timer on the GUI
 * thread answers connected by making the channels and moving on to streaming, and answers dropped
 * by removing them and asking for the configuration again. Every move goes through move_link's
 * compare-and-swap, so a move that the other thread has already overtaken is lost and changes
 * nothing.
 */
#include "ADCFlow_device.h"

#include "ADCFlow_analog_input.h"
#include "big_endian_frames.h"
#include "streamer_id.h"
#include "streamer_reply.h"

#include "hw/buffer.h"
#include "hw/port_calibration.h"

#include "core/device.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QJsonObject>
#include <QtCore/QTime>
#include <QtCore/QTimer>
#include <QtCore/QtDebug>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QTcpSocket>

using varn::adcflow::port_report;
using varn::adcflow::read_whole_frames;
using varn::adcflow::streamer_config;
using varn::adcflow::streamer_id;

namespace {

// How soon the GUI thread sees a connect or a drop that the loop has made.
constexpr int state_interval_ms = 100;
// The pause before a failed or rejected configuration request is sent again. The retry timer is
// single-shot, so each failure starts it again.
constexpr int retry_interval_ms = 1000;
// The period of the slot-state poll, which runs only while streaming.
constexpr int slot_interval_ms = 1000;
// A streamer that stalls this long ends the reply with an error. on_config_reply then retries it
// like any other failure.
constexpr int transfer_timeout_ms = 5000;
// The sleep between two passes of the acquisition loop.
constexpr int loop_pause_ms = 10;

// Both requests are built once in start and then reused for every send.
QNetworkRequest json_request(const QString& url)
{
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(transfer_timeout_ms);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    return request;
}

} // namespace

// Only makes and wires the timers and the manager. Nothing is sent before start.
ADCFlow_device::ADCFlow_device(QObject* parent)
    : adc(parent, false)
{
    _state_timer = new QTimer(this);
    _retry_timer = new QTimer(this);
    _slot_timer = new QTimer(this);
    _state_timer->setInterval(state_interval_ms);
    _retry_timer->setInterval(retry_interval_ms);
    _retry_timer->setSingleShot(true);
    _slot_timer->setInterval(slot_interval_ms);
    _count_ai = 0;
    // One manager and one set of connections for the life of the device, so
    // that start after start never doubles a request.
    _manager = new QNetworkAccessManager(this);
    // Each handler runs in the thread that emits the signal. The timers and the manager are made
    // here, so their signals come on this object's thread.
    const auto direct = Qt::DirectConnection;
    connect(_slot_timer, &QTimer::timeout, _slot_timer, [this] { send_slot_state_request(); }, direct);
    connect(_retry_timer, &QTimer::timeout, _retry_timer, [this] {
        send_config_request();
        set_streamer_info(tr("Repeat connection attempt"));
    }, direct);
    connect(_state_timer, &QTimer::timeout, _state_timer, [this] { on_state_timer(); }, direct);
    // The connection is kept so that the destructor can cut it before stop aborts the pending
    // replies.
    _reply_connection = connect(_manager, &QNetworkAccessManager::finished, _manager,
                                [this](QNetworkReply* reply) { on_reply(reply); }, direct);
    debug_line(tr("Created"));
}

// Once disconnected, any finished signal from the aborts in stop no longer reaches on_reply of a
// device that is being destroyed.
ADCFlow_device::~ADCFlow_device()
{
    disconnect(_reply_connection);
    stop();
    debug_line(tr("Deleted"));
}

void ADCFlow_device::debug_line(const QString& text)
{
    qDebug().noquote() << QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) << "[ADCFlow]" << text;
}

QString ADCFlow_device::type() const
{
    return QStringLiteral("ADCFlow");
}

int ADCFlow_device::channel_count() const
{
    return _count_ai;
}

// Copies the text under the same lock that set_streamer_info writes it under.
QString ADCFlow_device::streamer_info() const
{
    QMutexLocker lock(&_info_mutex);
    return _streamer_info;
}

// The lock is released before the signal, so a handler that calls streamer_info does not block on
// the non-recursive mutex.
void ADCFlow_device::set_streamer_info(const QString& text)
{
    {
        QMutexLocker lock(&_info_mutex);
        _streamer_info = text;
    }
    Q_EMIT _device->parameter_changed(QStringLiteral("streamer_info"));
}

void ADCFlow_device::get_settings(QJsonObject& settings) const
{
    adc::get_settings(settings);
    settings.insert(QStringLiteral("0_streamer_info"),
                    QJsonObject{{QStringLiteral("value"), streamer_info()}, {QStringLiteral("label"), tr("Streamer info")}});
}

// The base calls this as set_ai makes channels. Each channel takes the current _rate, so channels
// made at connected get the rate of the accepted configuration.
varn::hw::analog_input* ADCFlow_device::create_ai(int index)
{
    return new ADCFlow_analog_input(_rate, tr("intput") + QLatin1Char(' ') + QString::number(index), _device);
}

bool ADCFlow_device::start(QString id, double)
{
    // A second start begins anew: the earlier link, its thread and its
    // requests end first.
    stop();
    _device->set_status(varn::device::status_init);
    const streamer_id where = streamer_id::parse(id);
    _host = where.host;
    _slot = where.slot;
    _id = where.text();
    _device->set_id(_id);
    _device->set_name(_id);
    _config_request = json_request(where.config_url());
    _slot_state_request = json_request(where.slot_state_url());
    // The link must leave idle before the thread starts, or run's loop ends at once.
    _link_state.store(waiting_config);
    send_config_request();
    // The retry timer runs next to the first request. on_config_reply stops it, so it fires only
    // if no answer came within a second, and its new request then replaces the pending one.
    _retry_timer->start();
    _state_timer->start();
    _is_running.store(true);
    QThread::start(QThread::HighestPriority);
    _device->set_name(_id);
    set_streamer_info(tr("Connecting"));
    return true;
}

// The timers stop and the requests are aborted first, so no handler sends a new request after the
// link is set to idle. While the link is idle, no move from waiting_config, connected or dropped
// can match.
bool ADCFlow_device::stop()
{
    _state_timer->stop();
    _retry_timer->stop();
    _slot_timer->stop();
    abort_requests();
    _link_state.store(idle);
    // Clears the running flag, wakes the loop and waits for it.
    return adc::stop();
}

void ADCFlow_device::restart()
{
}

void ADCFlow_device::abort_requests()
{
    // Forgotten first, so that the replies' `finished` only deletes them.
    auto* config = std::exchange(_config_reply, nullptr);
    auto* slot_state = std::exchange(_slot_state_reply, nullptr);
    if (config)
        config->abort();
    if (slot_state)
        slot_state->abort();
}

// Every GET goes through the one manager, so its reply reaches on_reply.
QNetworkReply* ADCFlow_device::send(const QNetworkRequest& request)
{
    QNetworkReply* reply = _manager->get(request);
    // A reply that grows past any streamer answer is cut off and fails.
    connect(reply, &QNetworkReply::readyRead, reply, [reply] {
        // Nothing reads the reply before finished, so bytesAvailable is the whole body so far.
        // Past 1 MiB the reply is aborted and then ends with an error.
        if (reply->bytesAvailable() > max_reply_bytes)
            reply->abort();
    }, Qt::DirectConnection);
    return reply;
}

// At most one configuration request is pending. The earlier one is forgotten before it is aborted,
// so its finished only deletes it.
void ADCFlow_device::send_config_request()
{
    if (auto* earlier = std::exchange(_config_reply, nullptr))
        earlier->abort();
    _config_reply = send(_config_request);
}

void ADCFlow_device::send_slot_state_request()
{
    // A streamer that does not answer gets one question at a time.
    if (_slot_state_reply)
        return;
    _slot_state_reply = send(_slot_state_request);
}

// Each reply is matched to its pending pointer. The pointer is cleared before the handler runs, so
// the handler may send a new request. Replies that match neither pointer, because they were
// aborted and forgotten, are only deleted. deleteLater is used because the reply is still emitting
// finished.
void ADCFlow_device::on_reply(QNetworkReply* reply)
{
    if (reply == _config_reply) {
        _config_reply = nullptr;
        on_config_reply(reply);
    } else if (reply == _slot_state_reply) {
        _slot_state_reply = nullptr;
        on_slot_state_reply(reply);
    }
    reply->deleteLater();
}

void ADCFlow_device::on_config_reply(QNetworkReply* reply)
{
    // The retry timer was started with the request. Each outcome below decides whether it runs
    // again.
    _retry_timer->stop();
    if (reply->error() != QNetworkReply::NoError) {
        set_streamer_info(QStringLiteral("Connection error"));
        _retry_timer->start();
        debug_line(tr("HTTP stage: unknown error") + QLatin1Char(' ') + reply->errorString());
        return;
    }
    // Reads at most 1 MiB and checks the slot, the data port and the channel count. It also checks
    // the rate against a ring of _buffer_time seconds and buffer::max_length values.
    const auto config =
        streamer_config::read(reply->read(max_reply_bytes), _slot, _buffer_time, varn::hw::buffer::max_length, max_inputs);
    // Only an accepted rate is kept; a rejected one reads as no rate.
    _rate = config.rate;
    QString info;
    // Each fault logs a line and sets its text, then falls through to the retry below the switch.
    switch (config.error) {
    case streamer_config::fault::status:
        debug_line(tr("HTTP stage: bad streamer status:") + QLatin1Char(' ') + config.status);
        info = tr("Bad status : ") + config.status;
        break;
    case streamer_config::fault::rate:
        debug_line(tr("HTTP stage: rate error"));
        info = tr("Rate error");
        break;
    case streamer_config::fault::slot:
        debug_line(tr("HTTP stage: slot not found"));
        info = tr("Slot error");
        break;
    case streamer_config::fault::data_port:
        debug_line(tr("HTTP stage: data port error"));
        info = tr("Data port error");
        break;
    case streamer_config::fault::channels:
        debug_line(tr("HTTP stage: channel count error"));
        info = tr("Channel count error");
        break;
    case streamer_config::fault::none:
        set_streamer_info(tr("Config success"));
        debug_line(tr("HTTP stage: success"));
        _data_port = config.data_port;
        _slot_channels = config.channels;
        // Publishes the port and the channels to the loop.
        move_link({waiting_config}, configured);
        return;
    }
    _retry_timer->start();
    set_streamer_info(info);
}

// Failed polls and polls answered after a drop are ignored. The next slot-timer tick asks again.
void ADCFlow_device::on_slot_state_reply(QNetworkReply* reply)
{
    if (reply->error() != QNetworkReply::NoError || _link_state.load() != streaming)
        return;
    // Returns no more reports than there are channels, so each index below names an existing
    // channel slot.
    const auto reports = port_report::read(reply->read(max_reply_bytes), _count_ai);
    for (std::size_t i = 0; i < reports.size(); ++i) {
        // Channels that are not of this plug-in's type are skipped.
        auto* input = dynamic_cast<ADCFlow_analog_input*>(ai(int(i)));
        if (!input)
            continue;
        input->set_adc_sn(reports[i].sn);
        input->set_adc_port(reports[i].adc_port);
        input->set_port_state(reports[i].port_state);
        input->set_adc_online(reports[i].online);
    }
}

// Tries each source in order, and the first exchange that matches wins. Example:
// move_link({connecting, connected, streaming}, dropped) while connected fails on connecting,
// succeeds on connected and returns true. While idle, all three fail and the link stays idle, so
// late socket signals after stop change nothing.
bool ADCFlow_device::move_link(std::initializer_list<int> from, int to)
{
    for (int state : from) {
        int expected = state;
        if (_link_state.compare_exchange_strong(expected, to))
            return true;
    }
    return false;
}

void ADCFlow_device::on_state_timer()
{
    // Only dropped and connected are handled here. The replies and the loop make the other moves.
    switch (_link_state.load()) {
    case dropped:
        _device->set_rate(_rate);
        set_streamer_info(tr("Disconnected"));
        // With a count of 0, set_ai removes the channels, and the loop reads nothing until the
        // link is streaming again.
        _count_ai = 0;
        set_ai();
        // If stop has set the link to idle in the meantime, the move fails and nothing is
        // restarted.
        if (!move_link({dropped}, waiting_config))
            return;
        // A data port that never answered is asked about again a second
        // later, not at once, so that a refused port is no busy loop.
        if (_never_connected.load())
            _retry_timer->start();
        else
            send_config_request();
        _device->set_status(varn::device::status_fail_config);
        _slot_timer->stop();
        break;
    case connected:
        _device->set_rate(_rate);
        set_streamer_info(tr("Connected"));
        // At connected, the channel count is the length of the accepted slot channel list.
        _count_ai = int(_slot_channels.size());
        set_ai();
        // The stored channel settings are taken at each connection, so set_up_channels uses the
        // current ones.
        _config_copy = config();
        set_up_channels();
        // The loop reads the channels from here on.
        if (!move_link({connected}, streaming))
            return;
        _device->set_status(varn::device::status_ok);
        // Polls once at once, then each second.
        send_slot_state_request();
        _slot_timer->start();
        break;
    default:
        break;
    }
}

// Names the channels and applies calibration from the stored settings if they are an array, else
// from the slot channel list. In the array path each entry picks its channel by portNumber, and a
// missing portNumber reads as 0. Example: portNumber 2 named "Pump", with slot channel 2 named
// "ch2", gives "Pump [ch2]". Entries outside 0.._count_ai-1 are skipped.
void ADCFlow_device::set_up_channels()
{
    if (_config_copy.isArray()) {
        for (const auto& element : _config_copy.toArray()) {
            const QJsonObject o = element.toObject();
            const int p = o.value(QStringLiteral("portNumber")).toInt(0);
            auto* input = p >= 0 && p < _count_ai ? ai(p) : nullptr;
            if (!input)
                continue;
            const QString slot_name =
                _slot_channels.at(p).toObject().value(QStringLiteral("name")).toString(QStringLiteral("-"));
            input->set_name(o.value(QStringLiteral("name")).toString() + QStringLiteral(" [") + slot_name +
                            QLatin1Char(']'));
            varn::hw::apply_port_calibration(*input, o, 0);
        }
        return;
    }
    // Here the channels follow the slot list in order. _count_ai was just set to its length, so
    // at(i) is in range.
    for (int i = 0; i < _count_ai; ++i) {
        auto* input = ai(i);
        if (!input)
            continue;
        const QJsonObject o = _slot_channels.at(i).toObject();
        input->set_name(o.value(QStringLiteral("name")).toString());
        varn::hw::apply_port_calibration(*input, o, input->color());
    }
}

// The acquisition thread. The socket lives on this thread, and its signals are handled by
// processEvents in the loop below.
void ADCFlow_device::run()
{
    QTcpSocket socket;
    // Bounds the socket buffer. read_whole_frames reads only what is buffered, so this also bounds
    // raw and _samples.
    socket.setReadBufferSize(socket_buffer_bytes);
    const auto direct = Qt::DirectConnection;
    QObject::connect(&socket, &QTcpSocket::connected, &socket, [this] {
        if (move_link({connecting}, connected)) {
            // Cleared only on a real connection, so on_state_timer's next drop asks for the
            // configuration at once instead of after a second.
            _never_connected.store(false);
            debug_line(tr("Connected:") + QLatin1Char(' ') + _host + QLatin1Char(':') + QString::number(_data_port));
        }
    }, direct);
    QObject::connect(&socket, &QTcpSocket::disconnected, &socket, [this] {
        if (move_link({connecting, connected, streaming}, dropped))
            debug_line(tr("Disconnected"));
    }, direct);
    // A connection refused, reset or never established ends as a drop too,
    // so that the configuration stage runs again.
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &socket, [this, &socket] {
        if (move_link({connecting, connected, streaming}, dropped))
            debug_line(tr("Disconnected") + QLatin1Char(' ') + socket.errorString());
    }, direct);
    // Kept across passes so that its storage is reused.
    std::vector<char> raw;
    QDeadlineTimer connect_deadline;
    while (_link_state.load() != idle) {
        switch (_link_state.load()) {
        // Aborting first clears any earlier socket before the new connect.
        case configured:
            if (move_link({configured}, connecting)) {
                socket.abort();
                _never_connected.store(true);
                connect_deadline.setRemainingTime(connect_timeout_ms);
                // The host is taken as a numeric address; a name fails to
                // connect and the configuration stage retries.
                socket.connectToHost(QHostAddress(_host), quint16(_data_port), QIODevice::ReadOnly);
                debug_line(tr("Connecting"));
            }
            break;
        // The timeout is checked only here. The link moves to dropped first, so the signals from
        // abort find the link no longer in a source state and log nothing more.
        case connecting:
            if (connect_deadline.hasExpired() && move_link({connecting}, dropped)) {
                debug_line(tr("Disconnected") + QLatin1Char(' ') + tr("connection timed out"));
                socket.abort();
            }
            break;
        // A partial frame stays in the socket until the next pass. _count_ai was set on the GUI
        // thread before the link moved to streaming.
        case streaming:
            if (read_whole_frames(socket, _count_ai, raw, _samples) > 0)
                set_ai_data(_samples.data(), int(_samples.size()));
            break;
        default:
            break;
        }
        // In dropped and waiting_config the loop only idles until the GUI thread moves the link
        // on.
        _sleeper.sleep_ms(loop_pause_ms);
        // Delivers the socket's connected, disconnected and error signals to the handlers above.
        QCoreApplication::processEvents();
    }
    socket.abort();
    debug_line(tr("End of run"));
}
