/*
 * Runs a fake streamer on loopback inside the test's Qt event loop. It uses two QTcpServers on
 * system-chosen ports. The HTTP one reads one request head per connection, records it, and replies
 * with config_answer or slot_state_answer depending on the request line. The data one keeps only
 * the newest connection and counts the bytes read from it. A 1 ms timer drains the queued bytes
 * into that connection in pieces whose lengths come from a seeded mt19937, so a given seed repeats
 * the same sequence of piece lengths; queued bytes wait while no data connection is up.
 */
#include "simulator/streamer_simulator.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTimer>
#include <QtCore/QtEndian>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <cstring>

namespace varn::test {

streamer_simulator::streamer_simulator(unsigned seed)
    : _http(new QTcpServer(this))
    , _data(new QTcpServer(this))
    , _pacer(new QTimer(this))
    , _random(seed)
{
    // Port 0 lets the system pick a free port. The data port is copied into _data_port because
    // serverPort reports 0 once refuse_data closes the server, and listen_again must reopen that
    // same number.
    _http->listen(QHostAddress::LocalHost, 0);
    _data->listen(QHostAddress::LocalHost, 0);
    _data_port = _data->serverPort();
    connect(_http, &QTcpServer::newConnection, this, [this] { on_http_connection(); });
    connect(_data, &QTcpServer::newConnection, this, [this] { on_data_connection(); });
    // The timer runs for the whole life of the object; send_piece returns at once when nothing is
    // queued or nothing is connected.
    _pacer->setInterval(1);
    connect(_pacer, &QTimer::timeout, this, [this] { send_piece(); });
    _pacer->start();
}

streamer_simulator::~streamer_simulator() = default;

quint16 streamer_simulator::http_port() const
{
    return _http->serverPort();
}

quint16 streamer_simulator::data_port() const
{
    return _data_port;
}

QString streamer_simulator::id(int slot) const
{
    return QStringLiteral("127.0.0.1:%1::%2").arg(http_port()).arg(slot);
}

QJsonObject streamer_simulator::config(double rate, int channels) const
{
    QJsonArray list;
    for (int i = 0; i < channels; ++i)
        list.append(QJsonObject{{"name", QStringLiteral("ch%1").arg(i)}});
    const QJsonObject slot{{"dataPort", int(_data_port)}, {"channels", list}};
    return QJsonObject{{"status", "RUNNING"}, {"rate", rate}, {"slots", QJsonArray{slot}}};
}

int streamer_simulator::requests_for(const QString& path_prefix) const
{
    int n = 0;
    for (const auto& line : _request_lines)
        n += line.startsWith(QStringLiteral("GET ") + path_prefix) ? 1 : 0;
    return n;
}

void streamer_simulator::on_http_connection()
{
    // One newConnection signal can stand for several pending sockets, so all of them are taken;
    // each deletes itself after it disconnects.
    while (QTcpSocket* socket = _http->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { on_http_ready(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void streamer_simulator::on_http_ready(QTcpSocket* socket)
{
    // Each connection is answered at most once; bytes after the first complete head, such as a
    // second pipelined request, are ignored.
    if (socket->property("answered").toBool())
        return;
    // The head can arrive across several readyRead calls, so it is accumulated in a dynamic
    // property on the socket, and nothing is parsed until the blank line that ends it.
    QByteArray head = socket->property("head").toByteArray() + socket->readAll();
    socket->setProperty("head", head);
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    socket->setProperty("answered", true);
    // Cutting at the blank line drops any request body, so the recorded head holds the request
    // line and header lines only.
    head.truncate(end);
    _request_heads.append(head);
    const QByteArray line = head.left(head.indexOf("\r\n"));
    _request_lines.append(QString::fromLatin1(line));
    // Any request line not starting with "GET /streamerConfig" gets the slot-state answer,
    // including unknown paths.
    const answer& a = line.startsWith("GET /streamerConfig") ? config_answer : slot_state_answer;
    // The request stays recorded and the socket stays open with no reply, so the client must give
    // up on its own timeout.
    if (a.hang)
        return;
    // The status line uses code and reason exactly as stored. Connection: close plus
    // disconnectFromHost ends the exchange once Qt has written the pending reply.
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(a.code) + ' ' + a.reason + "\r\n";
    reply += "Content-Type: application/json\r\n";
    reply += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
    reply += "Connection: close\r\n\r\n";
    reply += a.body;
    socket->write(reply);
    socket->disconnectFromHost();
}

void streamer_simulator::on_data_connection()
{
    while (QTcpSocket* socket = _data->nextPendingConnection()) {
        // Counts every accepted connection, including those later replaced. abort drops the
        // previous one without flushing, so only the newest socket receives data.
        ++_data_connections;
        if (_data_socket)
            _data_socket->abort();
        _data_socket = socket;
        connect(socket, &QTcpSocket::readyRead, this,
                [this, socket] { _bytes_from_device += socket->readAll().size(); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

bool streamer_simulator::data_connected() const
{
    // The QPointer turns null once the socket has been deleted after its disconnect.
    return _data_socket && _data_socket->state() == QAbstractSocket::ConnectedState;
}

void streamer_simulator::queue(const QByteArray& bytes)
{
    _queued += bytes;
}

void streamer_simulator::burst(const QByteArray& bytes)
{
    if (data_connected()) {
        // Bypasses the queue and the pacer entirely; with no connection the bytes are dropped
        // instead of waiting.
        _data_socket->write(bytes);
        _data_socket->flush();
    }
}

void streamer_simulator::send_piece()
{
    if (_queued.isEmpty() || !data_connected())
        return;
    // The length is 1 + random % max_piece, capped by what is queued. With max_piece 5 and a draw
    // of 13: 13 % 5 = 3, so 4 bytes; with only 2 bytes queued, 2 are sent. A max_piece of 0 or
    // less acts as 1.
    const qsizetype n = std::min<qsizetype>(_queued.size(), 1 + qsizetype(_random() % unsigned(std::max(1, max_piece))));
    _data_socket->write(_queued.constData(), n);
    _data_socket->flush();
    // Bytes are removed only after the write, so the next tick continues exactly where this one
    // stopped.
    _queued.remove(0, n);
}

void streamer_simulator::close_data_connection()
{
    if (_data_socket)
        _data_socket->disconnectFromHost();
    // Clearing the queue keeps leftover bytes from going to the next connection.
    _queued.clear();
}

void streamer_simulator::refuse_data()
{
    close_data_connection();
    // Closing the server makes new connections fail while _data_port keeps the number.
    _data->close();
}

bool streamer_simulator::listen_again()
{
    // Returns false if the port cannot be bound again, for example when something else has taken
    // it in the meantime.
    return _data->listen(QHostAddress::LocalHost, _data_port);
}

QByteArray streamer_simulator::big_endian(const std::vector<float>& values)
{
    // The buffer holds 4 bytes per float and is left uninitialized because the loop writes every
    // byte.
    QByteArray bytes(qsizetype(values.size()) * 4, Qt::Uninitialized);
    for (std::size_t i = 0; i < values.size(); ++i) {
        quint32 word;
        // memcpy takes the float's bit pattern as a 32-bit word, and qToBigEndian stores it most
        // significant byte first; 1.0f becomes 3F 80 00 00, the bytes the first test queues as
        // hex.
        std::memcpy(&word, &values[i], 4);
        qToBigEndian(word, bytes.data() + i * 4);
    }
    return bytes;
}

} // namespace varn::test
