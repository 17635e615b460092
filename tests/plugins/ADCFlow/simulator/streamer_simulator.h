#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <random>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QTimer;

namespace varn::test {

// An ADC streamer on 127.0.0.1, run by the test's event loop: an HTTP
// service answering "/streamerConfig" and "/slotState" and a data port that
// sends whatever bytes the test queues, cut into pieces of random length.
class streamer_simulator : public QObject
{
public:
    explicit streamer_simulator(unsigned seed = 1);
    ~streamer_simulator() override;

    quint16 http_port() const;
    quint16 data_port() const;
    // "127.0.0.1:<http port>::<slot>".
    QString id(int slot = 0) const;

    // The configuration the service answers with: status "RUNNING", `rate`,
    // one slot on the data port with `channels` channels "ch0", "ch1", ...
    QJsonObject config(double rate, int channels) const;

    // What the HTTP service answers. `body` is sent as it is; an empty
    // `reason` means "OK"; `hang` leaves each request unanswered.
    struct answer
    {
        QByteArray body;
        int code = 200;
        QByteArray reason = "OK";
        bool hang = false;
    };
    answer config_answer;
    answer slot_state_answer;

    // Every request line the service read, and every request head.
    QStringList request_lines() const { return _request_lines; }
    QList<QByteArray> request_heads() const { return _request_heads; }
    int requests_for(const QString& path_prefix) const;

    // Data port: bytes queued go out in pieces of 1 ... `max_piece` bytes,
    // one piece every millisecond or so, to the newest connection.
    void queue(const QByteArray& bytes);
    int max_piece = 64;
    // Everything queued at once, in one write.
    void burst(const QByteArray& bytes);
    bool queue_empty() const { return _queued.isEmpty(); }
    // Closes the current data connection (the listener stays).
    void close_data_connection();
    // Stops listening on the data port, so that connections are refused;
    // `listen_again` opens the same port again.
    void refuse_data();
    bool listen_again();
    int data_connections() const { return _data_connections; }
    bool data_connected() const;
    // Bytes the device wrote to the data port.
    qint64 bytes_from_device() const { return _bytes_from_device; }

    static QByteArray big_endian(const std::vector<float>& values);

private:
    void on_http_connection();
    void on_http_ready(QTcpSocket* socket);
    void on_data_connection();
    void send_piece();

    QTcpServer* _http = nullptr;
    QTcpServer* _data = nullptr;
    quint16 _data_port = 0;
    QTimer* _pacer = nullptr;
    QPointer<QTcpSocket> _data_socket;
    QByteArray _queued;
    QStringList _request_lines;
    QList<QByteArray> _request_heads;
    int _data_connections = 0;
    qint64 _bytes_from_device = 0;
    std::mt19937 _random;
};

} // namespace varn::test
