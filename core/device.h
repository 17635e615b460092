#pragma once

#include "core/data_model_node.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QStringList>

#include <atomic>
#include <mutex>

namespace varn {

class analog_data;

// Root node of a measurement tree, standing for one acquisition object.
// The tree side reaches the acquisition object only through the request
// signals below, answered synchronously by directly connected handlers; the
// acquisition object reports back through the notices.
class VARN_CORE_EXPORT device : public data_model_node
{
    Q_OBJECT
    Q_PROPERTY(QString id READ id CONSTANT)

public:
    enum status
    {
        status_unset = -1,
        status_idle = 0,
        status_init = 1,
        status_ok = 2,
        status_fail = 3,
        status_fail_config = 4,
        status_fail_other = 5,
    };
    Q_ENUM(status)

    explicit device(data_model_node* parent);
    ~device() override;

    // Inputs (also visible children, which own them).
    void add_ai(analog_data* input);
    analog_data* ai(size_t index) const;
    int count_ai() const;
    void clear();

    QString id() const { return _id; }
    void set_id(const QString& id) { _id = id; }
    double rate() const { return _rate.load(); }
    void set_rate(double rate) { _rate.store(rate); }
    QJsonDocument get_gui_config() const { return _gui_config; }
    void set_gui_config(const QJsonDocument& config) { _gui_config = config; }
    int status_() const { return _status.load(); }
    int received_count() const { return _received.load(); }
    void reset_cnt() { _received.store(0); }

    void lock_ai(const QString& reason = QString());
    void unlock_ai(const QString& reason = QString());

    void emit_received_data();

    // Request wrappers: each emits one request and returns what its handler
    // filled in, or the initial value when nobody answers.
    QString device_type();
    QVariant get_parameter(int idx);
    void set_parameter(int idx, const QVariant& value);
    bool is_running();
    double data_block();

    QJsonObject settings() const override;
    bool set_parameter(const QString& name, const QVariant& value) override;
    void save(QDomElement& element) override;
    void load(const QDomElement& element) override;

Q_SIGNALS:
    void save_device(QDomElement& root_element);
    void load_device(QDomElement root_element);
    void start(QString id, double rate);
    void restart();
    void suspend(bool);
    void stop();
    void recieved_data(varn::device* sender);
    QString get_type();
    void get_device_parameter(int idx, QVariant& value);
    void set_device_parameter(int idx, QVariant value);
    void get_settings(QJsonObject& settings) const;
    void set_settings_values(QJsonObject settings) const;
    void set_setting_value(QString name, QVariant value, bool& res);
    void get_device_data_block(qreal& value);
    void set_device_data_block(qreal& value);
    void data_block_changed();
    void started();
    void stopped();
    void status_changed();
    void lost_buffer();
    void get_is_running_value(bool& value);
    void send_response_request_call_function(bool _is_succsess_call_function);
    void send_response_apply_gui_static_config(bool _is_succsess_apply);
    void send_create_gui_static_config(int result);
    void send_create_gui_dynamic_config(QStringList prmtrs_name, QStringList prmtrs);
    void request_call_function(QString function);
    void request_gui_static_config();
    void request_gui_dynamic_config();
    void apply_gui_static_config(QJsonDocument json_doc);
    void apply_first_config(QStringList);
    void data_discontinuity();

public Q_SLOTS:
    void set_data_block(double value);
    virtual void set_settings(const QJsonObject& values);
    void set_status(int status);

protected:
    bool is_checkable() const override { return false; }

private:
    QList<analog_data*> _ai;
    // A standard mutex rather than Qt's so that thread sanitizer builds see
    // every acquisition.
    mutable std::recursive_mutex _lock;
    QString _id;
    std::atomic<double> _rate{0.0};
    std::atomic<int> _received{0};
    QJsonDocument _gui_config;
    std::atomic<int> _status{status_unset};
};

} // namespace varn
