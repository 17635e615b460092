#pragma once

#include "hw/hw_export.h"
#include "hw/join_fence.h"
#include "hw/sleeper.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QStringList>
#include <QtCore/QThread>
#include <QtCore/QUuid>
#include <QtXml/QDomElement>

#include <atomic>

namespace varn {
class device;
}

namespace varn::hw {

class analog_input;
class buffer;

// Base of every acquisition object: a QThread whose `run` is the device's
// acquisition loop. It creates the device node that stands for the device in
// the tree and answers its requests, owns the ring between the acquisition
// thread and the channels, creates the inputs and delivers every block that
// leaves the ring to them under the device lock.
class VARN_HW_EXPORT adc : public QThread
{
    Q_OBJECT
    Q_PROPERTY(QJsonValue config READ config WRITE set_config)
    Q_PROPERTY(double data_block READ data_block WRITE set_data_block)
    Q_PROPERTY(QObjectList analog_inputs READ analog_inputs)
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString type READ type)

public:
    // The most inputs a device may have; counts from workspace files and
    // configurations are checked against it before anything is allocated.
    static constexpr int max_inputs = 1024;

    adc(QObject* parent, bool synchronous);
    ~adc() override;

    virtual double rate() const { return _rate; }
    virtual void set_config(const QJsonValue& config);
    virtual bool is_support_dac() const { return false; }

protected:
    virtual analog_input* create_ai(int index);
    virtual void apply_config();

public Q_SLOTS:
    virtual bool start(QString id, double rate) = 0;
    virtual bool stop();
    virtual void restart();
    virtual void get_parameter(int index, QVariant& value);
    virtual void set_parameter(int index, const QVariant& value);
    virtual QString type() const = 0;
    virtual void get_settings(QJsonObject& settings) const;
    virtual void set_setting_value(const QString& name, const QVariant& value, bool& res);
    virtual void set_settings(const QJsonObject& values);

protected Q_SLOTS:
    virtual void ai_iepe_changed();
    virtual void ai_coupling_changed();
    virtual void save(QDomElement& root_element);
    virtual void load(const QDomElement& root_element);

public Q_SLOTS:
    virtual void get_gui_static_config();
    virtual void get_gui_dynamic_config();
    virtual void apply_new_gui_static_config(QJsonDocument config);
    virtual void apply_new_first_config(QStringList config);
    virtual void call_function(const QString& function);

    void suspend(bool value) { _is_suspended.store(value); }
    void set_data_block(double value);

public:
    analog_input* ai(int index) const;
    int count_ai() const { return _count_ai; }
    QString id() const { return _id; }
    varn::device* varn_device() const { return _device; }
    bool is_created() const { return _is_created; }
    const QJsonValue& config() const { return _config; }
    double data_block() const;
    void emit_received_data();

Q_SIGNALS:
    void error(QString title, QString message);
    void channels_changed();
    void remove_channel(int idx);
    void rate_changed();
    void begin_reset();
    void end_reset();
    void set_channels_sensitivity(double);
    void name_changed();
    void config_changed();
    void lost_buffer();
    void data_block_changed();
    void send_response_request_call_function(bool _is_succsess_call_function);
    void send_response_apply_gui_config(bool _is_succsess_apply);
    void send_gui_config(bool _is_read_timeout);

protected:
    void clear_ai();
    void set_ai();
    void set_ai_data(double* data, int size);

    varn::device* _device = nullptr;
    bool _is_created = false;
    QString _id;
    double _rate = 0.0;
    int _count_ai = 0;
    // Written on the owner's thread, read by the acquisition loop.
    std::atomic<bool> _is_running{false};
    std::atomic<bool> _is_suspended{false};
    QJsonDocument _gui_config;
    QJsonValue _config;
    QUuid _uuid;
    buffer* _buffer = nullptr;
    double _buffer_time = 10.0;
    bool _ai_iepe = false;
    bool _ai_coupling = false;
    // Acquisition loops that poll sleep through it; `stop` wakes them.
    sleeper _sleeper;
    join_fence _joined;

private Q_SLOTS:
    void pop_data(qreal* data, int size);
    void get_device_data_block(qreal& value);
    void set_device_data_block(qreal& value);
    void is_running(bool& value);

private:
    QObjectList analog_inputs() const;
};

} // namespace varn::hw
