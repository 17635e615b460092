#pragma once

#include "hw/adc.h"

#include "serial_ports/port_entry.h"

#include <QtCore/QSemaphore>

#include <atomic>
#include <cstdint>

class QSerialPort;
class QTimer;

namespace varn::k207_com {
struct decode_context;
}

// The serial-port ADC: two channels at 96000 samples per second streamed in
// packets over a USB serial port. The acquisition thread opens the port,
// starts the stream and hands the samples on; when the stream stops or the
// port goes away the device tries again every 100 ms, and finds an adapter
// that comes back under another port name by its USB identity.
class device_k207_com : public varn::hw::adc
{
    Q_OBJECT

public:
    explicit device_k207_com(QObject* parent);
    ~device_k207_com() override;

public Q_SLOTS:
    bool start(QString id, double rate) override;
    bool stop() override;
    QString type() const override;

protected:
    void run() override;
    varn::hw::analog_input* create_ai(int index) override;

private:
    // Starts one thread run and waits until it has started the stream or
    // failed; true when the stream runs.
    bool launch();
    void on_thread_finished();
    // The port the next run opens: found again by its USB identity once that
    // is known, else the port named at `start`.
    QString find_port();
    void decode_packet(varn::k207_com::decode_context& context, const unsigned char* payload, std::uint32_t counter,
                       bool gap);
    // A gap the device noticed itself reaches the tree as an overrun of the
    // ring does.
    void report_lost_packets();
    // Writes a one-byte command and waits until it has left; true when it
    // went out.
    static bool send_command(QSerialPort& port, char command);
    // Ends a run that could not start the stream.
    void fail_start(const QString& title, const QString& message);

    QTimer* _reconnect_timer = nullptr;
    QMetaObject::Connection _finished_connection;
    bool _should_run = false;
    std::atomic<bool> _report_errors{true};
    varn::serial_ports::port_entry _port_info;
    QString _port_name;
    std::atomic<bool> _stop_requested{false};
    QSemaphore _started_semaphore;
    std::atomic<bool> _started{false};
    std::atomic<bool> _stop_ok{true};
};
