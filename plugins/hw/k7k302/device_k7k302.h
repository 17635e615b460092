#pragma once

#include "command.h"
#include "parameter_record.h"

#include "hw/adc.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QList>
#include <QtCore/QRegularExpression>

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QTimer;

// The 7K302 Wi-Fi vibration sensor: three axes streamed over TCP. Its
// acquisition thread makes the link (as the sensor's client, or as the
// server the sensor connects to), drives the sensor with queued named
// commands that each wait for a fixed-size answer, hands the measurement
// frames to the channels and makes the link again when it is lost.
//
// The command queue, the pending command, the form request flags, the
// parameter record and the form file are shared with the thread that owns
// the device (the settings form queues commands there) and kept under one
// mutex; sockets, timers and the stream bookkeeping live in the
// acquisition thread alone.
class device_k7k302 : public varn::hw::adc
{
    Q_OBJECT
    // The parameter block as last read from the form file or the sensor.
    Q_PROPERTY(QByteArray parameters READ parameters)
    Q_PROPERTY(quint32 serial_number READ serial_number)
    Q_PROPERTY(float battery_voltage READ battery_voltage)
    Q_PROPERTY(quint32 charge_state READ charge_state)

public:
    explicit device_k7k302(QObject* parent);
    ~device_k7k302() override;

    void set_config(const QJsonValue& config) override;
    virtual int channel_count() const { return 3; }

    QByteArray parameters() const;
    quint32 serial_number() const;
    float battery_voltage() const;
    quint32 charge_state() const;

    // The root path of the sensor's USB volume (it holds "Boot" and
    // "Distr" folders and a "device.json" file at its root), or a null
    // string.
    QString find_device_volume();

public Q_SLOTS:
    bool start(QString id, double rate) override;
    bool stop() override;
    QString type() const override;

    // The settings form: the static form from the local file and the
    // sensor's parameters, the battery values as a dynamic form, edited
    // values sent to the sensor, the form's buttons, and a first network
    // configuration written onto the sensor's USB volume.
    void get_gui_static_config() override;
    void get_gui_dynamic_config() override;
    void apply_new_gui_static_config(QJsonDocument json_doc) override;
    void apply_new_first_config(QStringList config) override;
    void call_function(const QString& function) override;
    QJsonDocument create_json_gui_config();
    void slt_timeout_read_gui_config();

protected Q_SLOTS:
    void ai_iepe_changed() override;
    void ai_coupling_changed() override;

private Q_SLOTS:
    void slt_timeout_respounse();
    void slt_ready_read();
    void slt_tcp_socket_disconnected();
    void slt_send_cmd();
    void slt_tcp_server_new_connect();
    void slt_tcp_server_error();

protected:
    void run() override;

private:
    // Link
    void connect_to_device();
    void connect_to_sensor();
    void listen_for_sensor(const QString& host_ip, quint16 host_port);
    void sensor_connected();
    void connect_failed(const QString& reason);
    void link_failed();
    void take_link(QTcpSocket* socket);
    void drop_link();
    void drop_client();
    void drop_accepted();
    void drop_server();
    bool link_open() const;
    void close_session();
    void wake();

    // Form file
    bool prepare_form_file();
    void read_form_file();

    // Answers the static form on the node's thread, after the node holds
    // the form.
    void publish_form(const QJsonDocument& form, int result);
    // Runs `task` on the acquisition thread at its next turn (at once when
    // the thread is not running).
    void on_acquisition_thread(std::function<void()> task);
    void run_acquisition_tasks();

    // Queue
    void queue(const varn::k7k302::command& c);
    void queue(const QList<varn::k7k302::command>& commands);
    void make_get_par_command();
    void make_get_meas_command();
    void make_get_serial_command();
    void make_get_bat_command();
    void make_start_command(bool flag);
    void make_stop_command(bool flag);
    void pop_command();
    void release_pending();
    bool linked() const;
    bool streaming() const;
    int pending() const;

    // Answers and frames
    void parse_received();
    void empty_read();
    void handle_answer();
    bool check_answer(int code);
    void answer_get_par();
    void answer_stop();
    void answer_get_serial();
    void answer_get_bat();
    void handle_frame();
    void bad_head();
    void answer_start_if_pending();
    void answer_call_if_pending();
    void answer_requests_negatively();

    // A copy of a field shared with the owner's thread, taken under `_mutex`.
    template <class T>
    T locked(const T& field) const
    {
        std::lock_guard lock(_mutex);
        return field;
    }

    // Shared with the owner's thread, under `_mutex`.
    mutable std::mutex _mutex;
    QList<varn::k7k302::command> _cmd_queue;
    int _pending = varn::k7k302::none;
    bool _static_form_requested = false;
    bool _dynamic_form_requested = false;
    bool _call_answer_pending = false;
    bool _apply_answer_pending = false;
    bool _streaming = false;
    bool _linked = false;
    varn::k7k302::parameter_record _record;
    QString _form_path;
    quint32 _serial_number = 0;
    float _battery_voltage = 0.0f;
    quint32 _charge_state = 0;
    // Work of the owner's thread for the acquisition thread.
    std::vector<std::function<void()>> _acquisition_tasks;
    // Whether the current link exists and is open, for the owner's thread.
    bool _link_up = false;

    // The acquisition thread's own.
    QString _sensor_address;
    quint16 _sensor_port = 0;
    QTcpSocket* _link = nullptr;
    QTcpSocket* _client = nullptr;
    QTcpSocket* _accepted = nullptr;
    QTcpServer* _server = nullptr;
    QTimer* _t_send_cmd = nullptr;
    QTimer* _response_timer = nullptr;
    QTimer* _t_reconnect = nullptr;
    // Ends a connection attempt that takes too long; the attempt itself
    // runs in the thread's loop, so that `stop` never waits for it.
    QTimer* _connect_timer = nullptr;
    bool _connecting = false;
    QByteArray _received;
    std::vector<double> _samples;
    int _expected_size = 0;
    std::uint8_t _timeouts = 0;
    std::uint8_t _bad_heads = 0;
    std::uint32_t _samples_per_axis = 0;
    std::uint32_t _received_batch = 0;
    std::uint32_t _expected_batch = 0;
    std::uint32_t _mismatches = 0;
    QRegularExpression _address_pattern;
};
