#include "simulator/sensor_simulator.h"

#include "core/queued_call.h"

#include <QtCore/QTimer>
#include <QtCore/QtEndian>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <bit>
#include <cstring>
#include <memory>

namespace varn::test {

namespace {

// Payload bytes after the name's zero byte, by command name.
int payload_size(const QByteArray& name)
{
    // SET_PAR carries a whole parameter block and SYNHR six bytes; any other name has no payload,
    // so its zero byte ends the command.
    if (name == "SET_PAR")
        return sensor_simulator::block_size;
    if (name == "SYNHR")
        return 6;
    return 0;
}

void put_text(QByteArray& block, int offset, int width, const char* text)
{
    // The field is zero-filled first; a text as long as the field is left without a terminating
    // zero.
    std::memset(block.data() + offset, 0, std::size_t(width));
    std::memcpy(block.data() + offset, text, std::min(std::strlen(text), std::size_t(width)));
}

void put_u32(QByteArray& bytes, int offset, std::uint32_t value)
{
    // Numbers go little-endian.
    qToLittleEndian(value, bytes.data() + offset);
}

void put_float(QByteArray& bytes, int offset, float value)
{
    // A float goes as its IEEE bit pattern.
    put_u32(bytes, offset, std::bit_cast<std::uint32_t>(value));
}

} // namespace

QByteArray sensor_simulator::get_par_answer(bool good)
{
    // The 4-byte serial, followed by a block_size parameter block at fixed offsets. With good
    // false, the text at 144 and the second number at 188 change.
    QByteArray answer(4 + block_size, '\0');
    put_u32(answer, 0, serial);
    QByteArray block(block_size, '\0');
    put_text(block, 0, 32, "7K302_SIM");
    put_text(block, 32, 32, "sim-wifi-s3cret");
    put_text(block, 64, 32, "plant-ap");
    put_text(block, 96, 32, "sim-ap-s3cret");
    put_text(block, 128, 16, "127.0.0.1");
    put_text(block, 144, 16, good ? "255.0.0.0" : "255.255.255");
    put_text(block, 160, 16, "127.0.0.1");
    put_text(block, 176, 8, "5000");
    const std::int32_t numbers[] = {1, good ? 0 : 1, 1};
    for (int i = 0; i < 3; ++i)
        put_u32(block, 184 + 4 * i, std::uint32_t(numbers[i]));
    put_float(block, 196, 1.5f);
    put_float(block, 200, 2.5f);
    put_float(block, 204, 3.5f);
    // Each value comes from its offset: 208 gives 8, and 232 gives 32.
    for (int offset = 208; offset < 236; offset += 4)
        put_u32(block, offset, std::uint32_t(offset - 200));
    // For example, offset 236 holds 59.0 and offset 256 holds 64.0.
    for (int offset = 236; offset < 260; offset += 4)
        put_float(block, offset, float(offset) / 4.0f);
    put_u32(block, 260, 30);
    put_u32(block, 264, 90);
    put_text(block, 268, 16, "10.9.8.7");
    put_text(block, 284, 8, "1234");
    std::memcpy(answer.data() + 4, block.constData(), std::size_t(block_size));
    return answer;
}

QByteArray sensor_simulator::frame(std::uint32_t batch, std::int64_t first_sample)
{
    // Bytes 0 to 5 hold "FRAME\r" and 6 and 7 are zero; then the sample count at 8, the batch at
    // 12, and 12 bytes per sample. For first_sample 10, the floats 10, −10 and 5 go at 16, 20 and
    // 24.
    QByteArray bytes(frame_size, '\0');
    std::memcpy(bytes.data(), "FRAME\r", 6);
    put_u32(bytes, 8, samples_per_frame);
    put_u32(bytes, 12, batch);
    for (int i = 0; i < samples_per_frame; ++i) {
        const double n = double(first_sample + i);
        put_float(bytes, 16 + 12 * i, float(n));
        put_float(bytes, 20 + 12 * i, float(-n));
        put_float(bytes, 24 + 12 * i, float(n / 2));
    }
    return bytes;
}

// Lives in the simulator's thread; every socket, server and timer is its.
class sensor_simulator::worker : public QObject
{
public:
    explicit worker(sensor_simulator& sim)
        : _sim(sim)
    {
    }

    // Per-connection state: pending holds bytes not yet parsed, batch is the next frame's batch
    // number, and answer_owed is true while a delayed answer is waiting.
    struct link
    {
        QTcpSocket* socket = nullptr;
        int id = 0;
        QByteArray pending;
        bool streaming = false;
        std::uint32_t batch = 0;
        QTimer* pace = nullptr;
        bool answer_owed = false;
    };

    quint16 listen(quint16 port)
    {
        // One server is reused. Closing it and disconnecting its handlers first keeps a second
        // listen from connecting newConnection twice; a failed bind returns 0.
        if (!_server)
            _server = new QTcpServer(this);
        _server->close();
        QObject::disconnect(_server, nullptr, this, nullptr);
        if (!_server->listen(QHostAddress::LocalHost, port))
            return 0;
        QObject::connect(_server, &QTcpServer::newConnection, this, [this] {
            while (auto socket = _server->nextPendingConnection())
                add(socket);
        });
        return _server->serverPort();
    }

    void stop_listening()
    {
        if (_server)
            _server->close();
    }

    // Tries 200 ms connects about every 20 ms until ms pass, blocking the worker's thread
    // meanwhile.
    bool connect_to(quint16 port, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            auto socket = new QTcpSocket(this);
            socket->connectToHost(QHostAddress::LocalHost, port);
            if (socket->waitForConnected(200)) {
                add(socket);
                return true;
            }
            delete socket;
            QThread::msleep(20);
        }
        return false;
    }

    void close_all()
    {
        // Closing a connection takes it off the list.
        const auto links = _links;
        for (auto& l : links)
            l->socket->close();
    }

    void shut_down()
    {
        // Handlers are disconnected before the sockets are deleted, so a disconnected signal can't
        // reach gone while the list is being walked.
        for (auto& l : _links) {
            QObject::disconnect(l->socket, nullptr, this, nullptr);
            delete l->pace;
            delete l->socket;
        }
        _links.clear();
        delete _server;
        _server = nullptr;
    }

private:
    void add(QTcpSocket* socket)
    {
        // Lambdas hold the link weakly, so once gone erases it, a late timer or socket signal does
        // nothing.
        auto l = std::make_shared<link>();
        l->socket = socket;
        // id numbers connections from 1 in the order they are made; _open counts only the live
        // ones.
        l->id = _sim.locked([&] {
            ++_sim._open;
            return ++_sim._connections;
        });
        l->pace = new QTimer(this);
        l->pace->setTimerType(Qt::PreciseTimer);
        QObject::connect(l->pace, &QTimer::timeout, this, [this, w = std::weak_ptr<link>(l)] {
            if (auto l = w.lock())
                stream(*l);
        });
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, w = std::weak_ptr<link>(l)] {
            if (auto l = w.lock())
                read(l);
        });
        QObject::connect(socket, &QTcpSocket::disconnected, this, [this, w = std::weak_ptr<link>(l)] {
            if (auto l = w.lock())
                gone(l);
        });
        _links.push_back(l);
        // Data may have arrived before the handlers were connected.
        if (socket->bytesAvailable() > 0)
            read(l);
    }

    void gone(const std::shared_ptr<link>& l)
    {
        l->pace->stop();
        l->streaming = false;
        _sim.locked([&] { --_sim._open; });
        QObject::disconnect(l->socket, nullptr, this, nullptr);
        // deleteLater, since this may run inside the socket's own signal.
        l->socket->deleteLater();
        l->pace->deleteLater();
        std::erase(_links, l);
    }

    void read(const std::shared_ptr<link>& l)
    {
        const QByteArray bytes = l->socket->readAll();
        // Every byte received is recorded per connection before parsing, zero padding included.
        _sim.locked([&] { _sim._received[l->id] += bytes; });
        l->pending += bytes;
        for (;;) {
            qsizetype skip = 0;
            // Zero bytes between commands are skipped.
            while (skip < l->pending.size() && l->pending[skip] == '\0')
                ++skip;
            l->pending.remove(0, skip);
            // A name ends at a zero byte. "STOP\0" is complete, while "SYNHR\0" waits for six more
            // bytes.
            const qsizetype end = l->pending.indexOf('\0');
            if (end < 0)
                return;
            const QByteArray name = l->pending.left(end);
            const int size = payload_size(name);
            if (l->pending.size() < end + 1 + size)
                return;
            const QByteArray payload = l->pending.mid(end + 1, size);
            l->pending.remove(0, end + 1 + size);
            take(l, name, payload);
            // The command may have closed the connection.
            if (std::find(_links.begin(), _links.end(), l) == _links.end())
                return;
        }
    }

    // One knob of a command name: true while its count lasts.
    static bool use(std::map<QByteArray, int>& counts, const QByteArray& name)
    {
        // Returns false when the name has no count or its count is used up; ignore("START", 2)
        // drops only the first two STARTs.
        auto it = counts.find(name);
        if (it == counts.end() || it->second <= 0)
            return false;
        --it->second;
        return true;
    }

    void take(const std::shared_ptr<link>& l, const QByteArray& name, const QByteArray& payload)
    {
        // Knobs are read once under the lock and acted on outside it.
        bool silent = false, ignore = false, er = false, close = false, good_par = true;
        int delay = 0;
        std::function<QByteArray(const QByteArray&, QByteArray)> hook;
        _sim.locked([&] {
            _sim._commands.push_back({name, payload, _sim._clock.elapsed(), l->id});
            // A command that arrives while a delayed answer is owed clears _in_order, and nothing
            // sets it back.
            if (l->answer_owed)
                _sim._in_order = false;
            silent = _sim._silent;
            ignore = use(_sim._ignore, name);
            er = use(_sim._er, name);
            close = use(_sim._close_on, name);
            if (name == "GET_PAR" && _sim._bad_get_par > 0) {
                --_sim._bad_get_par;
                good_par = false;
            }
            delay = _sim._answer_delay;
            hook = _sim._answer_hook;
        });
        // Closing beats every other knob; the command is still recorded.
        if (close) {
            l->socket->close();
            return;
        }
        if (silent || ignore)
            return;
        QByteArray answer;
        // ER replaces any answer, even for commands that otherwise get none.
        if (er)
            answer = "ER";
        else if (name == "STOP" || name == "DISCONNECT") {
            // STOP and DISCONNECT both end streaming; only STOP is answered.
            l->streaming = false;
            l->pace->stop();
            if (name == "STOP")
                answer = "OK";
        } else if (name == "START") {
            // A repeated START while streaming keeps the batch count going.
            if (!l->streaming) {
                l->streaming = true;
                l->batch = 0;
                start_pace(*l);
            }
        } else if (name == "GET_PAR")
            answer = get_par_answer(good_par);
        else if (name == "GET_SERIAL") {
            answer = QByteArray(4, '\0');
            put_u32(answer, 0, serial);
        } else if (name == "GET_MEAS") {
            answer = QByteArray(48, '\x5A');
        } else if (name == "GET_BAT") {
            answer = QByteArray(8, '\0');
            put_float(answer, 0, battery_voltage);
            put_u32(answer, 4, charge_state);
        } else if (name == "SET_PAR" || name == "SYNHR" || name == "FACTORY" || name == "SET_SERIAL" ||
                   name == "SET_BAT_CALIBR" || name == "SET_CALIBR")
            answer = "OK";
        // The hook sees the name and the planned answer; an empty result sends nothing.
        if (hook)
            answer = hook(name, answer);
        if (answer.isEmpty())
            return;
        if (delay <= 0) {
            l->socket->write(answer);
            return;
        }
        // A delayed answer is written from a single-shot timer; if the link is gone by then, it is
        // dropped.
        l->answer_owed = true;
        QTimer::singleShot(delay, this, [w = std::weak_ptr<link>(l), answer] {
            if (auto l = w.lock()) {
                l->answer_owed = false;
                l->socket->write(answer);
            }
        });
    }

    void start_pace(link& l)
    {
        const auto [pace, per_write] = _sim.locked([&] { return std::pair{_sim._pace, _sim._frames_per_write}; });
        // The interval is 1000 × frames per write / pace, but at least 1 ms; a pace of 140 with 2
        // per write gives 14 ms. Unpaced links tick every 1 ms.
        l.pace->setInterval(pace > 0 ? std::max(1, int(1000.0 * per_write / pace)) : 1);
        l.pace->start();
    }

    void stream(link& l)
    {
        if (!l.streaming)
            return;
        int per_write = 1;
        bool unpaced = false;
        _sim.locked([&] {
            per_write = _sim._frames_per_write;
            unpaced = _sim._pace <= 0;
        });
        // As fast as the link takes them, never more than a few frames ahead.
        if (unpaced && l.socket->bytesToWrite() > 4 * frame_size)
            return;
        QByteArray bytes;
        for (int i = 0; i < per_write; ++i) {
            QByteArray one;
            std::function<QByteArray(std::int64_t, QByteArray)> hook;
            std::int64_t index = 0;
            const bool more = _sim.locked([&] {
                if (_sim._silent)
                    return false;
                // index counts frames sent over all links, so the limit, the jump and the bad
                // heads all count across reconnections.
                index = std::int64_t(_sim._sent.size());
                if (_sim._frame_limit >= 0 && index >= _sim._frame_limit)
                    return false;
                // From the jump frame on, batches count up from _jump_to.
                if (index == _sim._jump_at)
                    l.batch = _sim._jump_to;
                one = frame(l.batch, _next_sample);
                if (_sim._bad_from >= 0 && index >= _sim._bad_from && index < _sim._bad_from + _sim._bad_count)
                    std::memcpy(one.data(), "FRAMEX", 6);
                hook = _sim._frame_hook;
                return true;
            });
            if (!more)
                break;
            const QByteArray original = one;
            if (hook)
                one = hook(index, one);
            // A frame is intact only when the hook left it unchanged and its header is right.
            const bool intact = one == original && std::memcmp(one.constData(), "FRAME\r", 6) == 0;
            _sim.locked([&] { _sim._sent.push_back({_next_sample, intact}); });
            // Sample numbers advance even for damaged frames, so they stay tied to the order sent.
            _next_sample += samples_per_frame;
            ++l.batch;
            bytes += one;
        }
        if (!bytes.isEmpty())
            l.socket->write(bytes);
    }

    sensor_simulator& _sim;
    QTcpServer* _server = nullptr;
    std::vector<std::shared_ptr<link>> _links;
    std::int64_t _next_sample = 0;
};

sensor_simulator::sensor_simulator()
{
    _clock.start();
    // The worker has no parent, so it can be moved to the thread.
    _worker = new worker(*this);
    _worker->moveToThread(&_thread);
    _thread.start();
}

sensor_simulator::~sensor_simulator()
{
    // Sockets belong to the worker's thread, so they are torn down there; the worker is deleted
    // only after the thread has finished.
    run_in_thread([this] { _worker->shut_down(); });
    _thread.quit();
    _thread.wait();
    delete _worker;
}

void sensor_simulator::run_in_thread(const std::function<void()>& f)
{
    // f runs in the worker's thread, and the caller reads results only after this returns.
    varn::run_queued_and_wait(_worker, f);
}

quint16 sensor_simulator::listen(quint16 port)
{
    quint16 result = 0;
    run_in_thread([&] { result = _worker->listen(port); });
    return result;
}

void sensor_simulator::stop_listening()
{
    run_in_thread([&] { _worker->stop_listening(); });
}

bool sensor_simulator::connect_to(quint16 port, int ms)
{
    bool result = false;
    run_in_thread([&] { result = _worker->connect_to(port, ms); });
    return result;
}

void sensor_simulator::close_connections()
{
    run_in_thread([&] { _worker->close_all(); });
}

void sensor_simulator::set_silent(bool on)
{
    locked([&] { _silent = on; });
}

void sensor_simulator::ignore(const QByteArray& name, int count)
{
    locked([&] { _ignore[name] = count; });
}

void sensor_simulator::answer_er(const QByteArray& name, int count)
{
    locked([&] { _er[name] = count; });
}

void sensor_simulator::bad_get_par(int count)
{
    locked([&] { _bad_get_par = count; });
}

void sensor_simulator::close_on(const QByteArray& name)
{
    // Count 1: only the next command of that name closes the link.
    locked([&] { _close_on[name] = 1; });
}

void sensor_simulator::set_answer_delay(int ms)
{
    locked([&] { _answer_delay = ms; });
}

void sensor_simulator::set_pace(double frames_per_second, int frames_per_write)
{
    locked([&] {
        _pace = frames_per_second;
        // At least one frame per write.
        _frames_per_write = std::max(1, frames_per_write);
    });
}

void sensor_simulator::set_frame_limit(std::int64_t frames)
{
    // A negative limit means none.
    locked([&] { _frame_limit = frames; });
}

void sensor_simulator::jump_batch(std::int64_t frame_index, std::uint32_t batch)
{
    locked([&] {
        _jump_at = frame_index;
        _jump_to = batch;
    });
}

void sensor_simulator::bad_heads(std::int64_t from, int count)
{
    locked([&] {
        // A negative start turns bad heads off.
        _bad_from = from;
        _bad_count = count;
    });
}

void sensor_simulator::set_frame_hook(std::function<QByteArray(std::int64_t, QByteArray)> hook)
{
    locked([&] { _frame_hook = std::move(hook); });
}

void sensor_simulator::set_answer_hook(std::function<QByteArray(const QByteArray&, QByteArray)> hook)
{
    locked([&] { _answer_hook = std::move(hook); });
}

std::vector<sensor_simulator::command> sensor_simulator::commands() const
{
    return locked([&] { return _commands; });
}

QStringList sensor_simulator::command_names() const
{
    QStringList names;
    for (const auto& c : commands())
        names.append(QString::fromLatin1(c.name));
    return names;
}

QByteArray sensor_simulator::received(int connection) const
{
    return locked([&] {
        const auto it = _received.find(connection);
        // An unknown connection yields empty bytes.
        return it == _received.end() ? QByteArray() : it->second;
    });
}

int sensor_simulator::connections() const
{
    return locked([&] { return _connections; });
}

int sensor_simulator::open_connections() const
{
    return locked([&] { return _open; });
}

std::int64_t sensor_simulator::frames_sent() const
{
    return locked([&] { return std::int64_t(_sent.size()); });
}

std::vector<sensor_simulator::sent_frame> sensor_simulator::sent_frames() const
{
    return locked([&] { return _sent; });
}

bool sensor_simulator::one_command_at_a_time() const
{
    // False once any command has come in while a delayed answer was owed.
    return locked([&] { return _in_order; });
}

} // namespace varn::test
