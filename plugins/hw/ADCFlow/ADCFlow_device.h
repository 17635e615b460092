#pragma once

#include "hw/adc.h"

#include <QtCore/QJsonArray>
#include <QtCore/QMutex>
#include <QtNetwork/QNetworkRequest>

#include <atomic>
#include <memory>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// A slot of an ADC streamer. The GUI thread asks the streamer's HTTP service
// for the configuration (again every second until it is accepted), the
// acquisition thread reads the slot's TCP data port, and a 100 ms state
// handler on the GUI thread makes the channels at each connection and
// removes them at each drop. While streaming, the slot's port states are
// polled every second.
//
// It has no meta-object of its own: its texts translate in the context of
// the acquisition base.
class ADCFlow_device : public varn::hw::adc
{
public:
    // The connection state, the only thing the two threads share.
    enum link : int
    {
        idle = 0,
        waiting_config = 1,
        configured = 2,
        connecting = 3,
        connected = 4,
        streaming = 5,
        dropped = 6,
    };
    // Bodies larger than this are no streamer reply.
    static constexpr qint64 max_reply_bytes = qint64(1) << 20;
    // How long a data connection may take to be established.
    static constexpr int connect_timeout_ms = 5000;
    // The socket holds no more than this between two passes of the loop;
    // beyond it the peer waits.
    static constexpr qint64 socket_buffer_bytes = qint64(8) << 20;

    explicit ADCFlow_device(QObject* parent);
    ~ADCFlow_device() override;

    bool start(QString id, double rate) override;
    bool stop() override;
    void restart() override;
    QString type() const override;
    void get_settings(QJsonObject& settings) const override;
    virtual int channel_count() const;

    int link_state() const { return _link_state.load(); }
    QString streamer_info() const;

protected:
    void run() override;
    varn::hw::analog_input* create_ai(int index) override;

private:
    void set_streamer_info(const QString& text);
    void send_config_request();
    void send_slot_state_request();
    QNetworkReply* send(const QNetworkRequest& request);
    void on_reply(QNetworkReply* reply);
    void on_config_reply(QNetworkReply* reply);
    void on_slot_state_reply(QNetworkReply* reply);
    void on_state_timer();
    void set_up_channels();
    void abort_requests();
    // Moves the link from one of `from` to `to`; false when it was elsewhere.
    bool move_link(std::initializer_list<int> from, int to);
    static void debug_line(const QString& text);

    std::atomic<int> _link_state{idle};
    // Set by the loop while a data connection is being made, cleared when
    // it is established.
    std::atomic<bool> _never_connected{false};
    mutable QMutex _info_mutex;
    QString _streamer_info = QStringLiteral("IDLE");
    QTimer* _state_timer = nullptr;
    QTimer* _retry_timer = nullptr;
    QTimer* _slot_timer = nullptr;
    // Written on the GUI thread before the link moves to `configured`, read
    // by the loop after it sees that state.
    int _data_port = 0;
    QString _host;
    int _slot = 0;
    QJsonArray _slot_channels;
    QJsonValue _config_copy;
    std::vector<double> _samples;
    QNetworkAccessManager* _manager = nullptr;
    QNetworkRequest _config_request;
    QNetworkRequest _slot_state_request;
    // The pending requests; every other reply is only deleted.
    QNetworkReply* _config_reply = nullptr;
    QNetworkReply* _slot_state_reply = nullptr;
    QMetaObject::Connection _reply_connection;
};
