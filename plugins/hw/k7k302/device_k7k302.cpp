/*
 * Drives a k7k302 sensor over TCP, connecting out to it or listening for it according to the
 * form's Mode. Every socket, server and timer lives on the acquisition thread, whose loop in run
 * handles their signals and runs the tasks other threads pass through on_acquisition_thread.
 * Commands wait in a queue under _mutex; every 20 ms the sender writes the head, marks it pending
 * and arms a time-out, and the reader hands the expected bytes to the answer handlers or, while
 * streaming, to the frame decoder. An answer pops the head and clears the pending code, freeing
 * the sender. Settings-form requests queue command sequences, and answers, time-outs or a lost
 * link settle them through flags.
 */
#include "device_k7k302.h"

#include "form_record.h"
#include "frame.h"

#include "core/device.h"
#include "core/logger.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonParseError>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QStorageInfo>
#include <QtCore/QTimer>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <exception>
#include <utility>

using namespace varn::k7k302;
namespace cmd = varn::k7k302;

namespace {

const QString tag = QStringLiteral("dev k7k302");
// The two form requests log under the sensor's model name.
const QString form_tag = QStringLiteral("dev 7k302");
const QString device_file_name = QStringLiteral("device.json");
// The form in the user's configuration folder: copied from form_resource only when absent, then
// read and written back at each connection and form request.
const QString form_file_name = QStringLiteral("k7k302.json");
const QString form_resource = QStringLiteral(":/k7k302.json");
// The sensor's address until the form file names one: the form's default.
const QString default_sensor_address = QStringLiteral("192.168.1.10");
constexpr quint16 default_sensor_port = 5000;
// Values of the record's "Mode": 1 connects out to the sensor's address and port, 2 listens on
// "Host IP" and "Host port"; connect_to_device attempts nothing for any other value.
constexpr int server_mode = 1;
constexpr int client_mode = 2;

// The sender's tick: at most one command goes out per tick, and none while another is pending.
constexpr int send_interval_ms = 20;
// Single-shot per sent command; arriving data stops it, and when it fires it either retries the
// command or gives up.
constexpr int response_timeout_ms = 3000;
// Repeating retry period after a failed or lost link; connect_to_device stops it when it begins an
// attempt.
constexpr int reconnect_interval_ms = 3500;
constexpr int connect_timeout_ms = 3000;
// One budget for writing the closing command and draining after it, with each wait lasting at most
// closing_quiet_ms.
constexpr int closing_write_ms = 1000;
constexpr int closing_quiet_ms = 100;
// The third time-out in a row, with no data in between, empties the queue.
constexpr int timeouts_before_giving_up = 3;
// From the third bad frame header in a row, the stream is stopped and started again.
constexpr int bad_heads_before_restart = 3;
// Consecutive frames out of sequence before the stream is restarted.
constexpr std::uint32_t mismatch_limit = 5;
// What a link may hold unread: the sensor waits (TCP flow control) beyond it.
constexpr qint64 read_buffer_limit = 64 * qint64(frame_size);

// Status shown while the link is down or has failed; the configuration-failure status serves for
// it.
constexpr int link_failure = varn::device::status_fail_config;

// Anchored: four dot-separated groups of one to three digits and nothing else, so it checks only
// the shape of an address.
const char* const address_pattern = "^(\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3})$";

// Whole or not at all, as indented JSON; an existing file keeps its
// permissions (the form holds Wi-Fi passwords).
bool write_json(const QString& path, const QJsonDocument& document)
{
    QSaveFile out(path);
    // QSaveFile writes to a temporary file, so Truncate does not touch the existing file before
    // commit.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    out.write(document.toJson(QJsonDocument::Indented));
    // commit puts the temporary file in place only if every write succeeded; otherwise the old
    // file stays and false is returned.
    return out.commit();
}

// The mounted volumes a first configuration may write to. Tests name their
// own through the device's "mounted_volumes" property: a list of maps with
// "root", "valid", "ready" and "read_only".
struct volume
{
    QString root;
    QString name;
    QString display_name;
    QString file_system;
    qint64 size = 0;
    qint64 available = 0;
    bool valid = false;
    bool ready = false;
    // Defaults before QStorageInfo fills a real volume; an injected volume keeps its size and free
    // space at 0.
    bool read_only = true;
};

QList<volume> mounted_volumes(const QObject& device)
{
    QList<volume> volumes;
    // Any valid property, even an empty list, replaces the real volumes entirely.
    const QVariant injected = device.property("mounted_volumes");
    if (injected.isValid()) {
        for (const QVariant& v : injected.toList()) {
            const QVariantMap m = v.toMap();
            volume vol;
            vol.root = m.value(QStringLiteral("root")).toString();
            vol.name = vol.display_name = vol.root;
            vol.valid = m.value(QStringLiteral("valid")).toBool();
            vol.ready = m.value(QStringLiteral("ready")).toBool();
            // A missing key reads as false, so an injected volume is writable unless it says
            // otherwise, but counts as invalid and not ready unless it says so.
            vol.read_only = m.value(QStringLiteral("read_only")).toBool();
            volumes.append(vol);
        }
        return volumes;
    }
    for (const QStorageInfo& info : QStorageInfo::mountedVolumes()) {
        volume vol;
        vol.root = info.rootPath();
        vol.name = info.name();
        vol.display_name = info.displayName();
        vol.file_system = QString::fromUtf8(info.fileSystemType());
        vol.size = info.bytesTotal();
        vol.available = info.bytesAvailable();
        vol.valid = info.isValid();
        vol.ready = info.isReady();
        vol.read_only = info.isReadOnly();
        volumes.append(vol);
    }
    return volumes;
}

quint16 port_number(const QString& text)
{
    bool ok = false;
    // toUShort fails on text that is not a whole number from 0 to 65535, so "5000" gives 5000, and
    // "70000" or an empty field gives 0.
    const quint16 port = text.toUShort(&ok);
    return ok ? port : 0;
}

} // namespace

device_k7k302::device_k7k302(QObject* parent)
    : adc(parent, false)
{
    _device->set_name(QStringLiteral("k7k302"));
}

device_k7k302::~device_k7k302()
{
    // stop joins the acquisition thread, which deletes its timers and sockets before it ends.
    stop();
}

QString device_k7k302::type() const
{
    return QStringLiteral("k7k302");
}

void device_k7k302::set_config(const QJsonValue& config)
{
    adc::set_config(config);
    // restart is called only while the thread runs; a stopped device is left as it is.
    if (isRunning())
        restart();
}

void device_k7k302::ai_iepe_changed()
{
    // Unlike set_config, this calls restart whether or not the thread runs.
    restart();
}

void device_k7k302::ai_coupling_changed()
{
    restart();
}

QByteArray device_k7k302::parameters() const
{
    // These getters may run on any thread; the acquisition thread writes the fields they read only
    // while holding _mutex.
    return locked(_record).block();
}

quint32 device_k7k302::serial_number() const
{
    return locked(_serial_number);
}

float device_k7k302::battery_voltage() const
{
    return locked(_battery_voltage);
}

quint32 device_k7k302::charge_state() const
{
    return locked(_charge_state);
}

// ---------------------------------------------------------------------------
// Start and stop

bool device_k7k302::start(QString id, double rate)
{
    // A running thread ends before the device starts again.
    if (isRunning())
        stop();
    _device->set_status(varn::device::status_init);
    varn::logger::info(tag, QStringLiteral("start : ") + id);
    {
        std::lock_guard lock(_mutex);
        // Connecting out is the mode until the form is read: connect_to_device reads the form into
        // the record before it looks at Mode.
        _record.set_integer("Mode", server_mode);
    }
    // Placeholders only: before any connection, connect_to_device replaces both with the record's
    // "IP address" and "Port".
    _sensor_address = default_sensor_address;
    _sensor_port = default_sensor_port;

    _id = id;
    _rate = rate;
    _count_ai = channel_count();
    // Room for one frame's values, so the resize in handle_frame stays within capacity and clear
    // keeps it.
    _samples.reserve(std::size_t(values_per_frame));
    set_ai();
    Q_EMIT channels_changed();

    _device->set_name(QStringLiteral("k7k302") + QLatin1Char('[') + id + QLatin1Char(']'));
    _device->set_id(id);
    _device->set_rate(rate);

    // Without a form there is nothing to read the sensor's settings from: the device stays idle
    // and no thread starts, though true is returned.
    if (!prepare_form_file()) {
        varn::logger::info(tag, tr("Error copy json_file"));
        _device->set_status(varn::device::status_idle);
        return true;
    }
    // Set before the thread starts, because the thread matches GET_PAR's network fields against
    // it.
    _address_pattern.setPattern(QLatin1String(address_pattern));
    // Before the thread runs, so that its first failure is not overwritten.
    _device->set_status(varn::device::status_ok);
    // Set before QThread::start so that the loop in run does not end at once.
    _is_running = true;
    QThread::start(QThread::HighestPriority);
    return true;
}

bool device_k7k302::stop()
{
    // Called on the acquisition thread itself, wait would never return: only the flag is cleared,
    // and run ends after the current pass of its loop.
    if (QThread::currentThread() == this) {
        _is_running = false;
        return true;
    }
    if (isRunning()) {
        _is_running = false;
        {
            std::lock_guard lock(_mutex);
            _streaming = false;
        }
        // processEvents in run blocks until an event arrives; waking it lets the loop see the
        // cleared flag at once.
        wake();
        // Always until the end: the thread never outlives the object or a
        // restart, and nothing in it waits long (the connection attempt runs
        // in its loop).
        wait();
        _joined.after_wait();
    }
    varn::logger::info(tag, QStringLiteral("stop"));
    return true;
}

void device_k7k302::wake()
{
    // Null until the thread has built its dispatcher, and then there is no loop to wake.
    if (auto dispatcher = eventDispatcher())
        dispatcher->wakeUp();
}

bool device_k7k302::prepare_form_file()
{
    // Qt lists the writable per-user location first.
    const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    if (locations.isEmpty())
        return false;
    const QString folder = locations.first() + QLatin1Char('/') + QCoreApplication::applicationName();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        return false;
    const QString path = folder + QLatin1Char('/') + form_file_name;
    {
        std::lock_guard lock(_mutex);
        // Stored under the lock because form requests on other threads read the path.
        _form_path = path;
    }
    // An existing form wins over the resource: settings saved earlier are never overwritten here.
    if (QFileInfo::exists(path))
        return true;
    QFile resource(form_resource);
    if (!resource.open(QIODevice::ReadOnly))
        return false;
    const QByteArray form = resource.readAll();
    // The form holds Wi-Fi passwords: only the owner may read or write it,
    // from the moment it exists.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return QFileInfo::exists(path);
    if (file.write(form) != form.size() || !file.flush()) {
        // A partial copy is removed, so the next start copies the whole form again.
        file.remove();
        return false;
    }
    return true;
}

void device_k7k302::read_form_file()
{
    // The lock covers reading, filling the record and writing back, so no other thread sees the
    // record or the file half done.
    std::lock_guard lock(_mutex);
    QFile file(_form_path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Text)) {
        varn::logger::error(tag, QStringLiteral("Not open file: ") + file.fileName());
        return;
    }
    varn::logger::warning(tag, QStringLiteral("Open file: ") + file.fileName());
    const QJsonDocument form = QJsonDocument::fromJson(file.readAll());
    file.close();
    // A form that does not parse leaves the record as it was and the file untouched.
    if (form.isNull())
        return;
    read_form(form, _record);
    // The document is const here, so what goes back is the form as read, re-indented.
    if (!write_json(_form_path, form))
        varn::logger::warning(tag, QStringLiteral("Cannot open file: ") + _form_path);
}

// ---------------------------------------------------------------------------
// The acquisition thread

void device_k7k302::run()
{
    const auto make_timer = [this](int interval, bool single_shot, void (device_k7k302::*slot)()) {
        // Created in run with no parent, so each timer belongs to the acquisition thread, the only
        // thread that starts and stops it; the direct connection runs its slot there too.
        auto timer = new QTimer;
        // The sensor's time-outs and retries are protocol times: a coarse
        // timer may end them up to 5 % early.
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(interval);
        timer->setSingleShot(single_shot);
        connect(timer, &QTimer::timeout, this, slot, Qt::DirectConnection);
        return timer;
    };
    _t_send_cmd = make_timer(send_interval_ms, false, &device_k7k302::slt_send_cmd);
    _response_timer = make_timer(response_timeout_ms, true, &device_k7k302::slt_timeout_respounse);
    _t_reconnect = make_timer(reconnect_interval_ms, false, &device_k7k302::connect_to_device);
    _connect_timer = new QTimer;
    _connect_timer->setTimerType(Qt::PreciseTimer);
    _connect_timer->setInterval(connect_timeout_ms);
    _connect_timer->setSingleShot(true);
    connect(_connect_timer, &QTimer::timeout, this, [this] {
        const QString reason = tr("Socket operation timed out");
        // Reported before the abort: connect_failed clears _connecting, so any error the abort may
        // raise finds nothing left to report.
        connect_failed(reason);
        if (_client)
            _client->abort();
    }, Qt::DirectConnection);

    {
        // Work left for a thread that has ended is not this one's.
        std::lock_guard lock(_mutex);
        _acquisition_tasks.clear();
    }
    // The first attempt runs at once; later ones come from _t_reconnect.
    connect_to_device();
    varn::logger::info(tag, QStringLiteral("[RUN] Start send cmd"));
    // Every timer, socket and server signal of the device is handled here;
    // `stop` wakes the loop.
    while (_is_running) {
        // Blocks until an event comes or wake is called, then handles whatever is due.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Tasks run after the events of each pass, still on this thread, so they may touch timers,
        // sockets and the queue.
        run_acquisition_tasks();
    }
    varn::logger::info(tag, QStringLiteral("[END] loop"));

    // The session ends while the timers still exist, since the drop functions stop the connect
    // timer.
    close_session();
    // Deleted on their own thread; the null pointers tell a task that runs later, directly on
    // another thread, that the timers are gone.
    for (QTimer** timer : {&_t_send_cmd, &_response_timer, &_t_reconnect, &_connect_timer}) {
        delete *timer;
        *timer = nullptr;
    }
    _device->set_status(varn::device::status_idle);
}

void device_k7k302::close_session()
{
    // A listening session (a server exists) ends with DISCONNECT and a connecting one with STOP;
    // both bypass the queue and the pending command.
    if (link_open()) {
        // Nothing of what still comes is handled, nor the close reported.
        disconnect(_link, nullptr, this, nullptr);
        // Outside the queue, with the name's zero byte only; written out
        // before the socket goes, which would drop what it still holds.
        _link->write(closing_bytes(_server ? cmd::disconnect : cmd::stop));
        const QDeadlineTimer deadline(closing_write_ms);
        // Keeps writing until nothing is left or the one-second deadline is spent.
        while (_link->bytesToWrite() > 0 && _link->waitForBytesWritten(int(deadline.remainingTime())))
            ;
        // Input left unread would make the close a reset, which destroys
        // what the sensor has not read yet, the command included: read
        // until it falls quiet (having taken the command, it stops
        // sending), closes, or the time is up.
        do
            _link->readAll();
        // Each wait lasts at most 100 ms or whatever remains of the deadline, whichever is less;
        // 100 quiet ms end the drain.
        while (!deadline.hasExpired() &&
               _link->waitForReadyRead(int(std::min<qint64>(closing_quiet_ms, deadline.remainingTime()))));
    }
    // The accepted socket goes before the server, then the client; each drop disconnects first, so
    // no disconnect is reported.
    drop_accepted();
    drop_client();
    drop_server();
    _link = nullptr;
    std::lock_guard lock(_mutex);
    _link_up = false;
}

// ---------------------------------------------------------------------------
// Link

bool device_k7k302::link_open() const
{
    // A socket object alone is not a link: it must also be open and connected.
    return _link && _link->isOpen() && _link->state() == QAbstractSocket::ConnectedState;
}

void device_k7k302::connect_to_device()
{
    // A connection attempt under way ends by itself (connected, refused or
    // timed out).
    if (_connecting)
        return;
    varn::logger::info(tag, QStringLiteral("connect_to_device"));
    // The retry timer repeats; it is stopped for this attempt and started again by link_failed, a
    // lost link or a dropped link.
    _t_reconnect->stop();
    // The form is read again at every attempt, so an edited address or mode takes effect at the
    // next retry.
    read_form_file();
    int mode = 0;
    QString host_ip;
    quint16 host_port = 0;
    {
        std::lock_guard lock(_mutex);
        _sensor_address = _record.text("IP address");
        _sensor_port = port_number(_record.text("Port"));
        mode = _record.integer("Mode");
        host_ip = _record.text("Host IP");
        host_port = port_number(_record.text("Host port"));
    }
    // With any other Mode nothing is attempted, and because the retry timer was stopped above,
    // nothing tries again until another path starts it.
    if (mode == server_mode)
        connect_to_sensor();
    else if (mode == client_mode)
        listen_for_sensor(host_ip, host_port);
}

void device_k7k302::connect_to_sensor()
{
    // Switching to connecting out ends listening: the accepted socket goes, then the server.
    if (_server) {
        varn::logger::info(tag, tr("STOP the TCP server"));
        drop_accepted();
        drop_server();
    }
    drop_client();
    // A fresh socket for each attempt; the old one was deleted just before, with its signals cut
    // first.
    _client = new QTcpSocket;
    connect(_client, &QTcpSocket::connected, this, &device_k7k302::sensor_connected, Qt::DirectConnection);
    connect(_client, &QTcpSocket::errorOccurred, this, [this] { connect_failed(_client->errorString()); },
            Qt::DirectConnection);
    _connecting = true;
    // This timer ends an attempt that hangs for 3 s; connectToHost sets no limit of its own here.
    _connect_timer->start();
    _client->connectToHost(_sensor_address, _sensor_port, QIODevice::ReadWrite);
}

void device_k7k302::sensor_connected()
{
    // An attempt that the time-out or an error has already ended is not taken up again.
    if (!_connecting)
        return;
    _connecting = false;
    _connect_timer->stop();
    const QString where = _sensor_address + QStringLiteral(" : ") + QString::number(_sensor_port);
    // Connected but not open counts as a failed attempt.
    if (!_client->isOpen()) {
        varn::logger::error(tag, QStringLiteral("Not connected tcpSocket ") + where + QStringLiteral(". Error string: '") +
                                     _client->errorString() + QLatin1Char('\''));
        link_failed();
        return;
    }
    varn::logger::info(tag, QStringLiteral("Connecting tcpSocket ") + where);
    varn::logger::info(tag, QStringLiteral("Connected tcpSocket ") + where);
    take_link(_client);
}

void device_k7k302::connect_failed(const QString& reason)
{
    // The time-out and the socket's error can both fire for one attempt; only the first is
    // reported.
    if (!_connecting)
        return;
    _connecting = false;
    _connect_timer->stop();
    varn::logger::error(tag, QStringLiteral("Not connecting tcpSocket ") + _sensor_address + QStringLiteral(" : ") +
                                 QString::number(_sensor_port) + QStringLiteral(". Error string: '") + reason +
                                 QLatin1Char('\''));
    link_failed();
}

void device_k7k302::link_failed()
{
    // Form requests still waiting are answered with failure now, since no answer can come over a
    // failed link.
    answer_requests_negatively();
    _device->set_status(link_failure);
    // Repeats every 3.5 s until connect_to_device stops it.
    _t_reconnect->start();
}

void device_k7k302::answer_requests_negatively()
{
    // Each flag is taken and cleared under the lock and its signal emitted afterwards, so a
    // request is answered once and no signal is sent while holding _mutex.
    bool static_form = false, apply = false, call = false;
    {
        std::lock_guard lock(_mutex);
        std::swap(static_form, _static_form_requested);
        std::swap(apply, _apply_answer_pending);
        std::swap(call, _call_answer_pending);
    }
    if (static_form)
        Q_EMIT _device->send_create_gui_static_config(0);
    if (apply)
        Q_EMIT _device->send_response_apply_gui_static_config(false);
    if (call)
        Q_EMIT _device->send_response_request_call_function(false);
}

void device_k7k302::listen_for_sensor(const QString& host_ip, quint16 host_port)
{
    drop_client();
    // An existing server keeps listening for the sensor; a retry would change nothing, so the
    // retry timer stops.
    if (_server) {
        varn::logger::info(tag, tr("ALREADY the server is running on IP: [%1] port: [%2]")
                                    .arg(_server->serverAddress().toString())
                                    .arg(_server->serverPort()));
        _t_reconnect->stop();
        return;
    }
    // An address that is not one is no reason to listen on every interface.
    const QHostAddress address = host_ip.isEmpty() ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(host_ip);
    _server = new QTcpServer;
    // A Host IP that does not parse gives a null address and fails here; a Host port that is not a
    // number gives 0, on which listen takes any free port.
    if (address.isNull() || !_server->listen(address, host_port)) {
        varn::logger::error(tag, tr("ERROR to start the server on IP: [%1] port: [%2]").arg(host_ip).arg(host_port));
        drop_server();
        link_failed();
        return;
    }
    varn::logger::info(tag, tr("SUCCESS the server is running on IP: [%1] port: [%2]")
                                .arg(_server->serverAddress().toString())
                                .arg(_server->serverPort()));
    connect(_server, &QTcpServer::newConnection, this, &device_k7k302::slt_tcp_server_new_connect,
            Qt::DirectConnection);
    connect(_server, &QTcpServer::acceptError, this, &device_k7k302::slt_tcp_server_error, Qt::DirectConnection);
    // Listening counts as ok while the sensor has not yet connected.
    _device->set_status(varn::device::status_ok);
}

void device_k7k302::slt_tcp_server_new_connect()
{
    // The newest connection wins; any older one waiting goes.
    QTcpSocket* next = nullptr;
    while (auto socket = _server->nextPendingConnection()) {
        delete next;
        next = socket;
    }
    if (!next)
        return;
    // Owned here, not by the server.
    next->setParent(nullptr);
    // The previous accepted socket, if any, goes with its signals cut first.
    drop_accepted();
    _accepted = next;
    varn::logger::info(tag, tr("tcp_server_new_connect: ") + next->peerAddress().toString() + QLatin1Char(':') +
                                QString::number(next->peerPort()));
    take_link(_accepted);
}

void device_k7k302::slt_tcp_server_error()
{
    varn::logger::warning(tag, QStringLiteral("tcp_server_error"));
    // Only the accepted socket goes; the server keeps listening, and no retry starts.
    drop_accepted();
    _device->set_status(link_failure);
}

void device_k7k302::slt_tcp_socket_disconnected()
{
    {
        std::lock_guard lock(_mutex);
        // _link keeps the socket and _linked stays set; the retry reads the form again and builds
        // a new link.
        _link_up = false;
    }
    varn::logger::warning(tag, tr("Device disconnected!"));
    _t_reconnect->start();
}

void device_k7k302::take_link(QTcpSocket* socket)
{
    socket->setReadBufferSize(read_buffer_limit);
    connect(socket, &QTcpSocket::readyRead, this, &device_k7k302::slt_ready_read, Qt::DirectConnection);
    connect(socket, &QTcpSocket::disconnected, this, &device_k7k302::slt_tcp_socket_disconnected,
            Qt::DirectConnection);
    _link = socket;
    {
        std::lock_guard lock(_mutex);
        _link_up = true;
    }
    // A new link owes nothing of the last one: a command left pending by a
    // lost link or a failed write would otherwise hold the queue for good.
    {
        std::lock_guard lock(_mutex);
        _cmd_queue.clear();
        _pending = cmd::none;
    }
    // Nothing is awaited on the new link, and the old link's time-out count does not carry over.
    _expected_size = 0;
    _timeouts = 0;
    _response_timer->stop();

    // The session opens by stopping any stream the sensor may still run, then reads parameters,
    // serial, measurement and battery, then streams; the sender sends them in this order, one
    // answer at a time.
    make_stop_command(false);
    make_get_par_command();
    make_get_serial_command();
    make_get_meas_command();
    make_get_bat_command();
    _t_send_cmd->start();
    make_start_command(false);
    {
        std::lock_guard lock(_mutex);
        // From now on, form requests end their command sequences with START.
        _linked = true;
    }
    _device->set_status(varn::device::status_ok);
}

void device_k7k302::drop_link()
{
    // A client socket is aborted but kept until drop_client deletes it; an accepted socket is
    // deleted now.
    if (_link && _link == _client) {
        disconnect(_client, nullptr, this, nullptr);
        _client->abort();
    } else if (_link && _link == _accepted) {
        drop_accepted();
    }
    _link = nullptr;
    {
        std::lock_guard lock(_mutex);
        _link_up = false;
    }
    _device->set_status(link_failure);
    _t_reconnect->start();
}

void device_k7k302::drop_client()
{
    if (!_client)
        return;
    // Signals are cut first, so deleting the socket reports no disconnect to this object.
    disconnect(_client, nullptr, this, nullptr);
    if (_link == _client) {
        _link = nullptr;
        std::lock_guard lock(_mutex);
        _link_up = false;
    }
    delete _client;
    _client = nullptr;
    // A pending attempt dies with its socket, so the attempt's time-out must not fire.
    _connecting = false;
    _connect_timer->stop();
}

void device_k7k302::drop_accepted()
{
    if (!_accepted)
        return;
    disconnect(_accepted, nullptr, this, nullptr);
    if (_link == _accepted) {
        _link = nullptr;
        std::lock_guard lock(_mutex);
        _link_up = false;
    }
    delete _accepted;
    _accepted = nullptr;
}

void device_k7k302::drop_server()
{
    if (!_server)
        return;
    disconnect(_server, nullptr, this, nullptr);
    _server->close();
    delete _server;
    _server = nullptr;
}

// ---------------------------------------------------------------------------
// Queue and sender

void device_k7k302::queue(const command& c)
{
    queue(QList<command>{c});
}

void device_k7k302::queue(const QList<command>& commands)
{
    // In one piece: commands of another thread never come in between.
    std::lock_guard lock(_mutex);
    for (const command& c : commands) {
        _cmd_queue.append(c);
        // Once STOP or DISCONNECT is queued, arriving data is read as answers rather than frames,
        // even before the command goes out.
        if (c.code == cmd::stop || c.code == cmd::disconnect)
            _streaming = false;
    }
}

void device_k7k302::make_get_par_command()
{
    queue(make_command(cmd::get_par));
}

void device_k7k302::make_get_meas_command()
{
    queue(make_command(cmd::get_meas));
}

void device_k7k302::make_get_serial_command()
{
    queue(make_command(cmd::get_serial));
}

void device_k7k302::make_get_bat_command()
{
    queue(make_command(cmd::get_bat));
}

void device_k7k302::make_start_command(bool flag)
{
    // flag marks a START whose first frame answers a settings-form button.
    queue(make_command(cmd::start, {}, flag));
}

void device_k7k302::make_stop_command(bool flag)
{
    queue(make_command(cmd::stop, {}, flag));
}

void device_k7k302::pop_command()
{
    std::lock_guard lock(_mutex);
    if (!_cmd_queue.isEmpty())
        _cmd_queue.removeFirst();
}

void device_k7k302::release_pending()
{
    std::lock_guard lock(_mutex);
    // With nothing pending, the sender takes the queue's head at its next tick: the same command
    // again if it was not popped.
    _pending = cmd::none;
}

bool device_k7k302::linked() const
{
    return locked(_linked);
}

bool device_k7k302::streaming() const
{
    return locked(_streaming);
}

int device_k7k302::pending() const
{
    return locked(_pending);
}

void device_k7k302::slt_send_cmd()
{
    try {
        command head;
        {
            std::lock_guard lock(_mutex);
            // One command in flight: nothing goes out while one is pending.
            if (_cmd_queue.isEmpty() || _pending != cmd::none)
                return;
            head = _cmd_queue.first();
            // Each send replaces this flag with the head's own request.
            _call_answer_pending = head.answer_request;
            // Pending from here on; the head stays queued until answered.
            _pending = head.code;
        }
        // A closed link starts a connection attempt, which does nothing if one is already under
        // way.
        if (!link_open()) {
            varn::logger::info(tag, QStringLiteral("tcpSocket error"));
            connect_to_device();
        }
        varn::logger::info(tag, QStringLiteral("SendCMD: [") + command_name(head.code) + QLatin1Char(']'));
        // Without a link the command waits, pending, for the next one.
        if (!_link)
            return;
        if (!link_open()) {
            varn::logger::error(tag, QStringLiteral("TcpSocket [") + _sensor_address + QStringLiteral("] not opened"));
            return;
        }
        // The answer size for the head: 2 bytes for "OK", 296 for GET_PAR, and one frame of 10768
        // bytes for START.
        _expected_size = answer_size(head.code);
        _response_timer->setInterval(response_timeout_ms);
        if (_link->write(wire(head)) < 0) {
            // Nothing went out, so nothing is owed.
            release_pending();
            _expected_size = 0;
            _response_timer->stop();
            connect_to_device();
            return;
        }
        // Armed only after a write that succeeded: a failed write owes no answer.
        _response_timer->start();
        // The streaming state follows what was sent, so the reader treats data after START as
        // frames.
        if (head.code == cmd::stop || head.code == cmd::start) {
            std::lock_guard lock(_mutex);
            _streaming = head.code == cmd::start;
        }
    } catch (const std::exception&) {
        varn::logger::error(tag, QStringLiteral("Device not responding [") + (_link ? _link->errorString() : QString()) +
                                     QLatin1Char(']'));
    }
}

void device_k7k302::slt_timeout_respounse()
{
    int code = none;
    qsizetype queued = 0;
    {
        std::lock_guard lock(_mutex);
        code = _pending;
        queued = _cmd_queue.size();
    }
    varn::logger::info(tag, QStringLiteral("timeout respounse [") + command_name(code) +
                                QStringLiteral("] cmd_queue size = %1").arg(queued));
    _response_timer->stop();
    // The first two time-outs free the head to go again at the next tick; the third in a row with
    // no data in between gives up. An unanswered GET_PAR thus goes out three times, about 3 s
    // apart, before the queue is emptied.
    if (++_timeouts < timeouts_before_giving_up) {
        release_pending();
        return;
    }
    _timeouts = 0;
    bool static_form = false, apply = false, call = false;
    {
        std::lock_guard lock(_mutex);
        _cmd_queue.clear();
        // Each give-up answers at most one request with failure: the static form first, then an
        // apply, then a button.
        if (_static_form_requested)
            std::swap(static_form, _static_form_requested);
        else if (_apply_answer_pending)
            std::swap(apply, _apply_answer_pending);
        else if (_call_answer_pending)
            std::swap(call, _call_answer_pending);
        _pending = cmd::none;
    }
    if (static_form)
        Q_EMIT _device->send_create_gui_static_config(0);
    if (apply)
        Q_EMIT _device->send_response_apply_gui_static_config(false);
    if (call)
        Q_EMIT _device->send_response_request_call_function(false);
    // A form request ending this way keeps the link and resumes streaming when linked, unless the
    // command that timed out was the STOP.
    if (static_form || apply) {
        if (linked() && code != cmd::stop)
            make_start_command(false);
        return;
    }
    // Nothing waits for an answer, so nothing would ever send again: the
    // sensor is as good as gone.
    varn::logger::error(tag, tr("No answer to [%1] after %2 tries: the link is made again")
                                 .arg(command_name(code))
                                 .arg(timeouts_before_giving_up));
    drop_link();
}

// ---------------------------------------------------------------------------
// Receiving

void device_k7k302::slt_ready_read()
{
    // Nothing read before the first link is handled.
    if (!linked())
        return;
    if (!_link) {
        _t_reconnect->start();
        return;
    }
    // Every whole answer or frame that has arrived, not one per signal: a
    // backlog would otherwise never drain.
    bool first = true;
    // Each pass needs the expected byte count. The first pass also runs with 0 expected, so an
    // answer-less command or stray bytes get settled. While streaming, 32304 buffered bytes with
    // 10768 expected make three passes, one frame each.
    while (_is_running && _link && _link->bytesAvailable() >= _expected_size &&
           (first || _link->bytesAvailable() > 0)) {
        first = false;
        // Arriving data shows the sensor is there, so the time-out count starts over.
        _timeouts = 0;
        _response_timer->stop();
        parse_received();
    }
}

void device_k7k302::parse_received()
{
    if (!_is_running)
        return;
    if (!_link) {
        _t_reconnect->start();
        return;
    }
    qint64 count = 0;
    // Only the expected bytes are read, and anything beyond waits for the next pass; with nothing
    // expected, nothing is read.
    if (_expected_size > 0) {
        _received.resize(_expected_size);
        // A read error (-1) counts as an empty read.
        count = std::max<qint64>(_link->read(_received.data(), _expected_size), 0);
    }
    _received.resize(count);
    if (count == 0) {
        empty_read();
        return;
    }
    // streaming() follows the last START or STOP sent or queued, not the data itself.
    if (streaming())
        handle_frame();
    else
        handle_answer();
}

void device_k7k302::empty_read()
{
    {
        // A command answered by nothing (DISCONNECT) ends here.
        std::lock_guard lock(_mutex);
        if (_pending != cmd::none) {
            if (!_cmd_queue.isEmpty())
                _cmd_queue.removeFirst();
            _pending = cmd::none;
            return;
        }
    }
    // Bytes nobody asked for belong to no answer.
    const qint64 stray = _link->readAll().size();
    if (stray > 0)
        varn::logger::warning(tag, tr("%1 bytes received while no answer was awaited; discarded").arg(stray));
}

void device_k7k302::handle_answer()
{
    // The expected size is used up here; the next command sets its own.
    const int expected = std::exchange(_expected_size, 0);
    const int code = pending();
    // Only an answer of the pending command's size is read as its answer.
    if (code != cmd::none && code != cmd::start && code != cmd::disconnect && expected != answer_size(code)) {
        varn::logger::error(tag, tr("[%1] answer of %2 bytes, %3 expected; discarded")
                                     .arg(command_name(code))
                                     .arg(expected)
                                     .arg(answer_size(code)));
        release_pending();
        return;
    }
    switch (code) {
    case cmd::get_par:
        answer_get_par();
        return;
    case cmd::set_par:
    case cmd::synhr:
    case cmd::set_serial:
    case cmd::set_bat_calibr:
        // These commands answer "OK"; an error answer keeps the head queued for another try.
        if (check_answer(code)) {
            bool apply = false;
            {
                std::lock_guard lock(_mutex);
                // Any of these setters' "OK" answers a waiting apply request.
                std::swap(apply, _apply_answer_pending);
            }
            if (apply)
                Q_EMIT _device->send_response_apply_gui_static_config(true);
            answer_call_if_pending();
            pop_command();
            release_pending();
        }
        return;
    case cmd::factory:
    case cmd::set_calibr:
        if (check_answer(code)) {
            answer_call_if_pending();
            pop_command();
            release_pending();
        }
        return;
    case cmd::stop:
        answer_stop();
        return;
    case cmd::get_meas:
        // GET_MEAS's bytes are taken and dropped; only the exchange is completed.
        pop_command();
        release_pending();
        return;
    case cmd::get_serial:
        answer_get_serial();
        return;
    case cmd::get_bat:
        answer_get_bat();
        return;
    default:
        // START is answered by frames; nothing else answers here.
        return;
    }
}

bool device_k7k302::check_answer(int code)
{
    const QString name = command_name(code);
    // Must match "OK" byte for byte; any other answer of the right size is an error.
    if (_received == QByteArrayLiteral("OK")) {
        varn::logger::info(tag, QStringLiteral("[%1] Received : OK").arg(name));
        return true;
    }
    varn::logger::error(tag, QStringLiteral("[%1] Error answer. Received : %2").arg(name, hex_text(_received)));
    // Whatever else arrived belongs to the failed answer and is dropped; with no link, a retry
    // starts.
    if (_link)
        _link->readAll();
    else
        _t_reconnect->start();
    // The head stays: the command goes again at the next tick.
    release_pending();
    return false;
}

void device_k7k302::answer_call_if_pending()
{
    // A button's command that asks for an answer (SYNHR, FACTORY) is
    // answered by its own "OK": the START that follows it when linked
    // carries no request, and would leave the button unanswered.
    bool call = false;
    {
        std::lock_guard lock(_mutex);
        std::swap(call, _call_answer_pending);
    }
    if (call)
        Q_EMIT _device->send_response_request_call_function(true);
}

void device_k7k302::answer_stop()
{
    if (!check_answer(cmd::stop))
        return;
    // A new stream starts over: no partial samples remain, and batch counting begins again from 0.
    _samples.clear();
    _received_batch = 0;
    _expected_batch = 0;
    _mismatches = 0;
    // Frames the sensor sent before it took STOP are dropped rather than read as answers.
    if (_link)
        _link->readAll();
    answer_call_if_pending();
    pop_command();
    release_pending();
    if (!_link)
        _t_reconnect->start();
}

void device_k7k302::answer_get_par()
{
    // The answer holds a little-endian serial number in its first 4 bytes, then the parameter
    // block.
    const char* answer = _received.constData();
    const char* block = answer + 4;
    bool addresses_ok = false;
    bool static_form = false;
    QString address, mask, gateway;
    {
        std::lock_guard lock(_mutex);
        _serial_number = qFromLittleEndian<quint32>(answer);
        // The texts are taken first; the numbers are taken only when all three network fields have
        // the shape of an address.
        _record.take(block, 0, parameter_record::sensor_texts_end);
        address = _record.text("IP address");
        mask = _record.text("Mask");
        gateway = _record.text("Getway");
        addresses_ok = _address_pattern.match(address).hasMatch() && _address_pattern.match(mask).hasMatch() &&
                       _address_pattern.match(gateway).hasMatch();
        if (addresses_ok)
            _record.take(block, parameter_record::numbers_begin, parameter_record::numbers_end);
        static_form = _static_form_requested;
    }
    if (addresses_ok) {
        // Called with the lock released, because create_json_gui_config takes _mutex itself and a
        // std::mutex cannot be taken twice by its holder.
        if (static_form)
            create_json_gui_config();
        pop_command();
        release_pending();
        return;
    }
    // The numbers of such a block are not taken either; GET_PAR goes again.
    varn::logger::warning(tag, tr("[GET_PAR] network fields are not addresses: IP address [%1] Mask [%2] Getway [%3]")
                                   .arg(address, mask, gateway));
    if (static_form)
        Q_EMIT _device->send_create_gui_static_config(1);
    release_pending();
}

void device_k7k302::answer_get_serial()
{
    const quint32 serial = qFromLittleEndian<quint32>(_received.constData());
    {
        std::lock_guard lock(_mutex);
        _serial_number = serial;
    }
    varn::logger::info(tag, QStringLiteral("[GET_PAR] serial : %1").arg(serial));
    pop_command();
    release_pending();
}

void device_k7k302::answer_get_bat()
{
    const char* answer = _received.constData();
    // Bytes 0 to 3 hold the voltage as a float's little-endian bit pattern, and bytes 4 to 7 hold
    // the charge state as a little-endian integer.
    const float voltage = std::bit_cast<float>(qFromLittleEndian<quint32>(answer));
    const quint32 charge = qFromLittleEndian<quint32>(answer + 4);
    bool dynamic_form = false;
    {
        std::lock_guard lock(_mutex);
        _battery_voltage = voltage;
        _charge_state = charge;
        dynamic_form = _dynamic_form_requested;
    }
    const auto byte = [answer](int i) { return uint(static_cast<unsigned char>(answer[i])); };
    varn::logger::info(tag, QStringLiteral("[GET_BAT] Vbat : %1").arg(double(voltage), 10, 'f', 2));
    varn::logger::info(tag, QStringLiteral("[GET_BAT] Vbat : %1 %2 %3 %4").arg(byte(0)).arg(byte(1)).arg(byte(2)).arg(byte(3)));
    varn::logger::info(tag, QStringLiteral("[GET_BAT] ChargeState : %1").arg(charge));
    // Once the battery form was asked for, every battery answer publishes it again: the voltage
    // with two decimals, and a nonzero charge state as "On".
    if (dynamic_form)
        Q_EMIT _device->send_create_gui_dynamic_config(
            {QStringLiteral("Battery, V"), QStringLiteral("Charge status")},
            {QStringLiteral("%1").arg(double(voltage), 4, 'f', 2), charge != 0 ? QStringLiteral("On") : QStringLiteral("Off")});
    pop_command();
    release_pending();
}

void device_k7k302::handle_frame()
{
    // Anything but a whole frame is dropped.
    if (_received.size() != frame_size)
        return;
    const char* frame = _received.constData();
    if (!is_frame_header(frame)) {
        const QByteArray head(frame, head_size);
        varn::logger::error(tag, QStringLiteral("[check_stream_head] ERROR [%1] Received : [%2]")
                                     .arg(QString::fromLatin1(head), hex_text(head)));
        bad_head();
        return;
    }
    // The frame's size and hand-over are fixed: another count cannot be read.
    const std::uint32_t count = samples_per_axis(frame);
    if (count != samples_per_frame) {
        varn::logger::error(tag, tr("[check_stream_head] ERROR samples per axis [%1], expected [%2]")
                                     .arg(count)
                                     .arg(samples_per_frame));
        bad_head();
        return;
    }
    // A good header ends any run of bad ones.
    _bad_heads = 0;
    _samples_per_axis = count;
    _received_batch = batch_number(frame);
    pop_command();

    // A gap counts only between consecutive frames, because the expected number resyncs to what
    // came. After a fresh start, batches 3, 5, 7, 9 and 11 each count as a mismatch, and the fifth
    // queues STOP and START.
    if (_received_batch != _expected_batch) {
        varn::logger::info(tag, QStringLiteral("Err crnt[%1] rcv[%2]").arg(_expected_batch).arg(_received_batch));
        _expected_batch = _received_batch;
        // A frame numbered 0 never triggers the restart, however many mismatches came before it.
        if (++_mismatches >= mismatch_limit && _received_batch != 0) {
            varn::logger::warning(tag, QStringLiteral("5 batch number mismatches in a row"));
            // Whatever is pending is let go so the STOP queued next can be sent; this frame's
            // samples are not delivered.
            release_pending();
            make_stop_command(false);
            make_start_command(false);
            return;
        }
    } else {
        _mismatches = 0;
    }
    _expected_batch = _received_batch + 1;

    // The resize stays within the capacity reserved at start, so no frame allocates.
    _samples.resize(std::size_t(values_per_frame));
    decode_samples(frame, _samples.data());
    set_ai_data(_samples.data(), values_per_frame);
    _samples.clear();
    // The first frame handed on ends a pending START and answers a button that asked for it.
    answer_start_if_pending();
}

void device_k7k302::answer_start_if_pending()
{
    bool call = false;
    {
        std::lock_guard lock(_mutex);
        if (_pending != cmd::start)
            return;
        if (_cmd_queue.size() == 1)
            _cmd_queue.removeFirst();
        _pending = cmd::none;
        std::swap(call, _call_answer_pending);
    }
    if (call)
        Q_EMIT _device->send_response_request_call_function(true);
}

void device_k7k302::bad_head()
{
    // The count stops at 3 and only a good header resets it, so from the third bad header on, each
    // further one queues another STOP and START.
    if (_bad_heads < bad_heads_before_restart)
        ++_bad_heads;
    if (_bad_heads < bad_heads_before_restart)
        return;
    {
        std::lock_guard lock(_mutex);
        // A START still pending would keep the sender from ever taking the STOP.
        if (_pending == cmd::start) {
            if (_cmd_queue.size() == 1)
                _cmd_queue.removeFirst();
            _pending = cmd::none;
        }
    }
    make_stop_command(false);
    make_start_command(false);
}

// ---------------------------------------------------------------------------
// Settings form

void device_k7k302::on_acquisition_thread(std::function<void()> task)
{
    // With no acquisition thread, the task runs at once on the caller's thread.
    if (!isRunning()) {
        task();
        return;
    }
    {
        std::lock_guard lock(_mutex);
        _acquisition_tasks.push_back(std::move(task));
    }
    // Wakes the blocking processEvents so the task runs without waiting for another event.
    wake();
}

void device_k7k302::run_acquisition_tasks()
{
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard lock(_mutex);
        // The tasks are taken out under the lock and run without it, so a task may lock _mutex or
        // queue further tasks.
        tasks.swap(_acquisition_tasks);
    }
    for (auto& task : tasks)
        task();
}

void device_k7k302::get_gui_static_config()
{
    varn::logger::info(form_tag, QStringLiteral("[get_gui_static_config]"));
    // STOP frees the link for GET_PAR, whose answer builds the form; START resumes streaming when
    // linked.
    QList<command> commands{make_command(cmd::stop), make_command(cmd::get_par)};
    {
        std::lock_guard lock(_mutex);
        // Set before the commands are queued, so the GET_PAR answer sees it.
        _static_form_requested = true;
        if (_linked)
            commands.append(make_command(cmd::start));
    }
    // Fires after 3 s on the thread that owns this object, not on the acquisition thread; it does
    // nothing once a built form has cleared the flag.
    QTimer::singleShot(response_timeout_ms, Qt::PreciseTimer, this, &device_k7k302::slt_timeout_read_gui_config);
    queue(commands);
}

void device_k7k302::get_gui_dynamic_config()
{
    varn::logger::info(form_tag, QStringLiteral("[get_gui_denamic_config]"));
    QList<command> commands{make_command(cmd::stop), make_command(cmd::get_bat)};
    {
        std::lock_guard lock(_mutex);
        // Never cleared: every later battery answer sends the form again.
        _dynamic_form_requested = true;
        if (_linked)
            commands.append(make_command(cmd::start));
    }
    // This time-out acts only on a static form request still waiting, not on the battery form.
    QTimer::singleShot(response_timeout_ms, Qt::PreciseTimer, this, &device_k7k302::slt_timeout_read_gui_config);
    queue(commands);
}

QJsonDocument device_k7k302::create_json_gui_config()
{
    varn::logger::warning(tag, QStringLiteral("===   create_json_gui_config   ==="));
    QJsonDocument form;
    bool parsed = false, static_form = false, apply = false, link_up = false, linked = false;
    {
        // Called from the acquisition thread after GET_PAR and from the form time-out on the
        // object's thread, so the lock covers both the file and the record.
        std::lock_guard lock(_mutex);
        QFile file(_form_path);
        if (!file.open(QIODevice::ReadWrite | QIODevice::Text)) {
            varn::logger::error(tag, QStringLiteral("Cannot open file: ") + form_file_name);
            return {};
        }
        QJsonParseError error{};
        form = QJsonDocument::fromJson(file.readAll(), &error);
        file.close();
        // Anything but a parsed JSON object fails and settles one waiting request: the static form
        // before an apply.
        parsed = error.error == QJsonParseError::NoError && form.isObject();
        if (!parsed) {
            if (_static_form_requested)
                std::swap(static_form, _static_form_requested);
            else if (_apply_answer_pending)
                std::swap(apply, _apply_answer_pending);
        } else {
            fill_form(form, _record);
            if (!write_json(_form_path, form)) {
                varn::logger::error(tag, QStringLiteral("Cannot open file: ") + form_file_name);
                return {};
            }
            // The static request is answered by publish_form below.
            _static_form_requested = false;
            link_up = _link_up;
            linked = _linked;
        }
    }
    if (!parsed) {
        varn::logger::error(tag, QStringLiteral("Error read json file of device!"));
        if (static_form)
            Q_EMIT _device->send_create_gui_static_config(0);
        if (apply)
            Q_EMIT _device->send_response_apply_gui_static_config(false);
        return {};
    }
    // The result is 1 when a link is up and 2 when none is.
    publish_form(form, link_up ? 1 : 2);
    if (linked)
        make_start_command(false);
    return form;
}

void device_k7k302::publish_form(const QJsonDocument& form, int result)
{
    // The node's form is read on its own thread: it is stored there, and
    // the answer follows it.
    varn::device* node = _device;
    // Runs on the node's thread: queued when that is another thread, at once otherwise; form and
    // result are captured by value.
    QMetaObject::invokeMethod(node, [node, form, result] {
        node->set_gui_config(form);
        Q_EMIT node->send_create_gui_static_config(result);
    });
}

void device_k7k302::slt_timeout_read_gui_config()
{
    {
        std::lock_guard lock(_mutex);
        // A form built in the meantime cleared the flag, so nothing is owed.
        if (!_static_form_requested)
            return;
    }
    varn::logger::error(tag, QStringLiteral("timeout read gui config"));
    // The request is answered with 0, and the form is still built from what the record holds.
    Q_EMIT _device->send_create_gui_static_config(0);
    create_json_gui_config();
    // The response timer, the queue and the link belong to the acquisition
    // thread: there, in this order, so that no command sent meanwhile loses
    // its own time-out.
    on_acquisition_thread([this] {
        if (_response_timer)
            _response_timer->stop();
        bool linked = false;
        {
            std::lock_guard lock(_mutex);
            _cmd_queue.clear();
            _pending = cmd::none;
            linked = _linked;
        }
        _expected_size = 0;
        if (linked)
            make_start_command(false);
        // Without a link, a retry starts; after run has ended the timer is null and nothing
        // starts.
        if (!_link && _t_reconnect) {
            varn::logger::error(tag, QStringLiteral("t_reconnect Start"));
            _t_reconnect->start();
        }
    });
}

void device_k7k302::apply_new_gui_static_config(QJsonDocument json_doc)
{
    varn::logger::warning(tag, QStringLiteral("===   apply_new_gui_config   ==="));
    QList<command> commands;
    {
        std::lock_guard lock(_mutex);
        // Mode stays 0 unless read_form takes another value from the form; with 0,
        // connect_to_device attempts nothing.
        _record.set_integer("Mode", 0);
        read_form(json_doc, _record);
        if (!write_json(_form_path, json_doc)) {
            // Nothing is sent, so nothing will answer.
            varn::logger::error(tag, QStringLiteral("Cannot open file k7k302.json for save new config"));
            return;
        }
        // Set only once the form is saved; SET_PAR's "OK", a time-out or a lost link answers it.
        _apply_answer_pending = true;
        // The parameter block goes out as SET_PAR's payload after two STOPs; START follows when
        // linked.
        commands = {make_command(cmd::stop), make_command(cmd::stop),
                    make_command(cmd::set_par, set_par_payload(_record))};
        if (_linked)
            commands.append(make_command(cmd::start));
    }
    queue(commands);
}

void device_k7k302::call_function(const QString& function)
{
    varn::logger::info(tag, QStringLiteral("call function [") + function + QLatin1Char(']'));
    // Every button begins with STOP, and "cmd_stop" is only that.
    QList<command> commands{make_command(cmd::stop)};
    if (function != QLatin1String("cmd_stop")) {
        // Any other name gets a second STOP, the named command if it is known, and START when
        // linked. "cmd_synhr" while linked queues STOP, STOP, SYNHR with the local time, then
        // START, and SYNHR's "OK" answers the button.
        commands.append(make_command(cmd::stop));
        if (function == QLatin1String("cmd_start"))
            commands.append(make_command(cmd::start));
        else if (function == QLatin1String("cmd_synhr"))
            commands.append(make_command(cmd::synhr, synhr_payload(QDateTime::currentDateTime()), true));
        else if (function == QLatin1String("cmd_disconnect"))
            commands.append(make_command(cmd::disconnect));
        else if (function == QLatin1String("cmd_factory"))
            commands.append(make_command(cmd::factory, {}, true));
        if (linked())
            commands.append(make_command(cmd::start));
    }
    queue(commands);
}

QString device_k7k302::find_device_volume()
{
    for (const volume& v : mounted_volumes(*this)) {
        // Only valid, ready, writable volumes are looked at.
        if (!v.valid || !v.ready || v.read_only)
            continue;
        varn::logger::info(tag, QStringLiteral("name:") + v.name);
        varn::logger::info(tag, QStringLiteral("displayName:") + v.display_name);
        varn::logger::info(tag, QStringLiteral("rootPath:") + v.root);
        varn::logger::info(tag, QStringLiteral("fileSystemType: %1").arg(v.file_system));
        // Sizes are shown in units of 1,000,000 bytes.
        varn::logger::info(tag, QStringLiteral("size: %1 MB").arg(v.size / 1000000));
        varn::logger::info(tag, QStringLiteral("availableSize: %1 MB").arg(v.available / 1000000));
        const QDir root(v.root);
        if (!root.exists())
            continue;
        varn::logger::info(tag, QStringLiteral("Content subdirectory in ") + v.root);
        // The entries' own names, not their full paths: a mount point whose
        // path holds the words proves nothing about the volume.
        bool boot = false, distr = false, device_file = false;
        // Hidden entries count too; the first volume with all three marks is taken.
        for (const QFileInfo& entry : root.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            const QString name = entry.fileName();
            if (entry.isDir()) {
                boot = boot || name.contains(QLatin1String("Boot"));
                distr = distr || name.contains(QLatin1String("Distr"));
            } else if (entry.isFile()) {
                device_file = device_file || name.contains(device_file_name);
            }
        }
        if (boot && distr && device_file) {
            varn::logger::info(tag, QStringLiteral("!!! FIND Device 7K302 ") + v.root);
            return v.root;
        }
    }
    // Returns a null string, which apply_new_first_config tests with isNull.
    return {};
}

void device_k7k302::apply_new_first_config(QStringList config)
{
    // Exactly three texts are needed: the values for "my_name", "my_password" and "ip", in that
    // order.
    if (config.size() != 3) {
        Q_EMIT _device->send_response_apply_gui_static_config(false);
        return;
    }
    varn::logger::warning(tag, QStringLiteral("===   apply_new_first_config   ==="));
    for (const QString& text : config)
        varn::logger::warning(tag, text);
    const QString root = find_device_volume();
    if (root.isNull()) {
        Q_EMIT _device->send_response_apply_gui_static_config(false);
        return;
    }
    // The device file at the root of the volume that find_device_volume found.
    QFile file(QDir(root).filePath(device_file_name));
    if (!file.open(QIODevice::ReadWrite | QIODevice::Text)) {
        varn::logger::error(tag, QStringLiteral("Not open file: ") + file.fileName());
        Q_EMIT _device->send_response_apply_gui_static_config(false);
        return;
    }
    varn::logger::warning(tag, QStringLiteral("Open file: ") + file.fileName());
    QJsonParseError error{};
    const QJsonDocument device_file = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    if (error.error != QJsonParseError::NoError || !device_file.isObject()) {
        varn::logger::error(tag, QStringLiteral("Parsing error") + file.fileName());
        Q_EMIT _device->send_response_apply_gui_static_config(false);
        return;
    }
    // Other members are kept; only these three are replaced.
    QJsonObject members = device_file.object();
    members[QStringLiteral("my_name")] = config.at(0);
    members[QStringLiteral("my_password")] = config.at(1);
    members[QStringLiteral("ip")] = config.at(2);
    // A failed write is only logged, and the answer below is still true.
    if (!write_json(file.fileName(), QJsonDocument(members)))
        varn::logger::warning(tag, QStringLiteral("Cannot open file: ") + file.fileName());

    {
        std::lock_guard lock(_mutex);
        // The local form gets the same three values, both in its "Name", "Password" and "IP
        // address" fields and in the record.
        QFile local(_form_path);
        if (!local.open(QIODevice::ReadWrite | QIODevice::Text)) {
            varn::logger::error(tag, QStringLiteral("Not open file: ") + local.fileName());
        } else {
            varn::logger::warning(tag, QStringLiteral("Open file: ") + local.fileName());
            QJsonDocument form = QJsonDocument::fromJson(local.readAll());
            local.close();
            if (form.isObject()) {
                static const char* const first_fields[] = {"Name", "Password", "IP address"};
                walk_form(form, [&](QJsonObject& entry, const QString& name) {
                    // config is indexed in the same order as first_fields: Name, Password, IP
                    // address.
                    for (int i = 0; i < 3; ++i)
                        if (name == QLatin1String(first_fields[i]))
                            _record.set_text(parameter_record::named(first_fields[i]), config.at(i));
                    // Called for every entry, after the record has taken any new value for it.
                    fill_gui_value(entry, name, _record);
                });
                if (!write_json(_form_path, form))
                    varn::logger::warning(tag, QStringLiteral("Cannot open file: ") + _form_path);
            }
        }
    }
    // True once the volume's device file has parsed, whatever became of the local form.
    Q_EMIT _device->send_response_apply_gui_static_config(true);
}
