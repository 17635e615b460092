/*
 * Base of an acquisition device that runs as a thread. It owns a data ring (buffer) and a
 * data-model device object, and it answers that object's request signals through its own slots.
 * Blocks pushed by set_ai_data go into the ring, and the ring hands them back through pop to
 * pop_data, which spreads each one over the analog inputs under the device lock and announces the
 * new data. set_ai sizes the inputs and the ring from _count_ai, _rate and _buffer_time.
 * apply_config copies per-port JSON settings onto existing inputs.
 */
#include "hw/adc.h"

#include "hw/analog_input.h"
#include "hw/buffer.h"

#include "core/device.h"
#include "core/device_lock.h"
#include "core/logger.h"
#include "core/settings_description.h"
#include "core/tolerance.h"

#include <QtCore/QJsonArray>

#include <cmath>

namespace varn::hw {

adc::adc(QObject* parent, bool synchronous)
    : QThread(parent)
    , _is_created(true)
    , _uuid(QUuid::createUuid())
{
    _buffer = new buffer(synchronous, this);
    // A direct connection, so pop_data runs on whichever thread the ring delivers from, not on
    // this object's thread.
    connect(_buffer, &buffer::pop, this, &adc::pop_data, Qt::DirectConnection);
    connect(_buffer, &buffer::lost_data, this, &adc::lost_buffer);

    // The device is created with no parent and is deleted explicitly in the destructor, once the
    // ring's delivery has stopped.
    _device = new varn::device(nullptr);
    connect(_buffer, &buffer::lost_data, _device, &varn::device::data_discontinuity, Qt::DirectConnection);

    using varn::device;
    connect(_device, &device::get_type, this, &adc::type);
    connect(_device, &data_model_node::deleting, this, &adc::stop);
    connect(_device, &device::start, this, &adc::start);
    connect(_device, &device::stop, this, &adc::stop);
    connect(_device, &device::restart, this, &adc::restart);
    connect(_device, &device::suspend, this, &adc::suspend);
    connect(_device, &device::get_is_running_value, this, &adc::is_running);
    connect(_device, &device::save_device, this, &adc::save);
    connect(_device, &device::load_device, this, &adc::load);
    connect(_device, &device::get_device_parameter, this, &adc::get_parameter);
    connect(_device, &device::set_device_parameter, this, &adc::set_parameter);
    connect(_device, &device::get_settings, this, &adc::get_settings);
    connect(_device, &device::set_settings_values, this, &adc::set_settings);
    connect(_device, &device::set_setting_value, this, &adc::set_setting_value);
    connect(_device, &device::get_device_data_block, this, &adc::get_device_data_block);
    connect(_device, &device::set_device_data_block, this, &adc::set_device_data_block);
    connect(_device, &device::request_call_function, this, &adc::call_function);
    connect(_device, &device::request_gui_static_config, this, &adc::get_gui_static_config);
    connect(_device, &device::request_gui_dynamic_config, this, &adc::get_gui_dynamic_config);
    connect(_device, &device::apply_gui_static_config, this, &adc::apply_new_gui_static_config);
    connect(_device, &device::apply_first_config, this, &adc::apply_new_first_config);

    connect(this, &adc::data_block_changed, _device, &device::data_block_changed);
    connect(this, &QThread::started, _device, &device::started);
    connect(this, &QThread::finished, _device, &device::stopped);
    connect(_buffer, &buffer::lost_data, _device, &device::lost_buffer);
    // Last of the thread's `finished` receivers, so that what the others do
    // at the end of the thread is covered too.
    _joined.attach(this);
}

adc::~adc()
{
    adc::stop();
    // No block may be in delivery while the device and its inputs go, nor
    // while the ring's connections to this object are taken apart.
    _buffer->stop_thread();
    disconnect(_buffer, nullptr, this, nullptr);
    disconnect(_device, nullptr, this, nullptr);
    delete _device;
    _device = nullptr;
}

void adc::set_config(const QJsonValue& config)
{
    _config = config;
    Q_EMIT config_changed();
}

analog_input* adc::create_ai(int index)
{
    // Each input starts from the current rate, IEPE and coupling defaults, is named by a
    // translated word plus its index, and receives _device as its last argument.
    return new analog_input(_rate, tr("intput") + QLatin1Char(' ') + QString::number(index), _ai_iepe, _ai_coupling,
                            _device);
}

void adc::apply_config()
{
    // For each input index, the first array object whose portNumber equals that index supplies its
    // settings. Objects with no portNumber, or with a negative or non-integral one, match no
    // input. Example: [{portNumber:1, name:"X"}] with _count_ai 2 renames input 1 and leaves input
    // 0 untouched.
    const QJsonArray ports = _config.toArray();
    for (int i = 0; i < _count_ai; ++i) {
        QJsonObject port;
        for (const auto& p : ports) {
            const auto o = p.toObject();
            const int number = o.contains(QStringLiteral("portNumber")) ? o.value(QStringLiteral("portNumber")).toInt(-1)
                                                                        : -1;
            if (number >= 0 && number == i) {
                port = o;
                break;
            }
        }
        auto input = ai(i);
        // Ports with no index in 0.._count_ai-1, and indices with no analog_input, are skipped.
        if (port.isEmpty() || !input)
            continue;
        // The input's signals are blocked during these writes, so changes such as iepe_changed do
        // not reach ai_iepe_changed or any other listener.
        const QSignalBlocker block(input);
        if (port.contains(QStringLiteral("units")))
            input->set_unit(port.value(QStringLiteral("units")).toString());
        if (port.contains(QStringLiteral("name")))
            input->set_name(port.value(QStringLiteral("name")).toString());
        if (port.contains(QStringLiteral("sensitivity")))
            input->set_sensitivity(port.value(QStringLiteral("sensitivity")).toDouble());
        if (port.contains(QStringLiteral("gain")))
            input->set_gain(port.value(QStringLiteral("gain")).toDouble());
        if (port.contains(QStringLiteral("offset")))
            input->set_offset(port.value(QStringLiteral("offset")).toDouble());
        if (port.contains(QStringLiteral("inverse")))
            input->set_inverting(port.value(QStringLiteral("inverse")).toBool());
        if (port.contains(QStringLiteral("iepe")))
            input->set_iepe(port.value(QStringLiteral("iepe")).toBool());
        if (port.contains(QStringLiteral("coupling")))
            input->set_coupling(port.value(QStringLiteral("coupling")).toBool());
        if (port.contains(QStringLiteral("color")))
            input->set_color(port.value(QStringLiteral("color")).toInt());
    }
}

bool adc::stop()
{
    // Always waits, so that nobody destroys or restarts a running thread.
    _is_running.store(false);
    _sleeper.wake();
    // A stop from the thread itself only clears the flag and wakes the sleeper; the join is left
    // to a caller on another thread.
    if (QThread::currentThread() != this) {
        wait();
        _joined.after_wait();
    }
    return true;
}

void adc::restart()
{
    stop();
    const QString id = _id;
    // The restart reuses the current id and rate.
    start(id, rate());
}

void adc::get_parameter(int, QVariant&)
{
}

void adc::set_parameter(int, const QVariant&)
{
}

void adc::get_settings(QJsonObject& settings) const
{
    namespace sd = settings_description;
    // Keys carry a two-digit prefix that orders the rows; edits come back under the name without
    // it, which is why set_setting_value checks for "data_block".
    settings[QStringLiteral("00_name")] = sd::label_row(tr("ID"), _id);
    settings[QStringLiteral("01_rate")] = sd::label_row(tr("Rate"), QString::number(_rate, 'f', 2));
    if (_buffer)
        settings[QStringLiteral("03_data_block")] =
            sd::double_row(tr("Data block size") + QStringLiteral(", ") + tr("sec"), _buffer->data_block(), 0.001, 100.0, 3);
}

void adc::set_setting_value(const QString& name, const QVariant& value, bool& res)
{
    res = false;
    // Only data_block can be written; any other name leaves res false.
    if (name != QLatin1String("data_block") || !_buffer)
        return;
    bool ok = false;
    const double seconds = value.toDouble(&ok);
    // Non-numbers, NaN, infinities and negatives are rejected; zero passes here, and how it is
    // handled is up to the ring.
    if (!ok || !std::isfinite(seconds) || seconds < 0.0)
        return;
    _buffer->set_data_block(seconds);
    res = true;
}

void adc::set_settings(const QJsonObject& values)
{
    // The result for each key is discarded, so unknown or rejected keys are skipped without
    // notice.
    for (auto it = values.begin(); it != values.end(); ++it) {
        bool res = false;
        set_setting_value(it.key(), it.value().toVariant(), res);
    }
}

void adc::ai_iepe_changed()
{
}

void adc::ai_coupling_changed()
{
}

void adc::save(QDomElement& root_element)
{
    root_element.setAttribute(QStringLiteral("type"), type());
    root_element.setAttribute(QStringLiteral("id"), _id);
    root_element.setAttribute(QStringLiteral("rate"), _rate);
    // Stores whether the thread is running at save time, as 1 or 0.
    root_element.setAttribute(QStringLiteral("is_running"), isRunning() ? 1 : 0);
    root_element.setAttribute(QStringLiteral("count_ai"), _count_ai);
    root_element.setAttribute(QStringLiteral("uuid"), _uuid.toString());
}

void adc::load(const QDomElement& root_element)
{
    // A missing count_ai keeps the current count. A non-numeric value becomes 0 through toInt,
    // which is in range and accepted. A count below zero or above max_inputs is logged, and the
    // old count is kept.
    const QString count = root_element.attribute(QStringLiteral("count_ai"), QString::number(_count_ai));
    const int n = count.toInt();
    if (n < 0 || n > max_inputs)
        logger::warning(QStringLiteral("adc"), tr("%1 inputs are more than a device can have; %2 kept")
                                                   .arg(count)
                                                   .arg(_count_ai));
    else
        _count_ai = n;
    // A missing uuid keeps the current one; a string that cannot be parsed gives a null QUuid.
    _uuid = QUuid::fromString(root_element.attribute(QStringLiteral("uuid"), _uuid.toString()));
}

void adc::get_gui_static_config()
{
}

void adc::get_gui_dynamic_config()
{
}

void adc::apply_new_gui_static_config(QJsonDocument)
{
}

void adc::apply_new_first_config(QStringList)
{
}

void adc::call_function(const QString&)
{
}

void adc::set_data_block(double value)
{
    // A value that differs judges equal to the current block size changes nothing and emits no
    // data_block_changed.
    if (!_buffer || !differs(_buffer->data_block(), value))
        return;
    _buffer->set_data_block(value);
    Q_EMIT data_block_changed();
}

analog_input* adc::ai(int index) const
{
    // A negative index gives null; otherwise the result is the device's input at that index, or
    // null if that input is not an analog_input.
    return index < 0 ? nullptr : qobject_cast<analog_input*>(_device->ai(size_t(index)));
}

double adc::data_block() const
{
    return _buffer ? _buffer->data_block() : 0.0;
}

void adc::emit_received_data()
{
    _device->emit_received_data();
}

void adc::clear_ai()
{
    _device->clear();
}

void adc::set_ai()
{
    // No block is delivered while the inputs change.
    _buffer->stop_thread();
    // An out-of-range count is logged and replaced by zero, which leaves the device with no
    // inputs.
    if (_count_ai < 0 || _count_ai > max_inputs) {
        logger::error(QStringLiteral("adc"), tr("%1 inputs are more than a device can have").arg(_count_ai));
        _count_ai = 0;
    }
    // The inputs are rebuilt only when their count changes; otherwise the existing ones keep their
    // settings and only take the new rate.
    if (_device->count_ai() != _count_ai) {
        _device->clear();
        for (int i = 0; i < _count_ai; ++i) {
            auto input = create_ai(i);
            connect(input, &analog_input::iepe_changed, this, &adc::ai_iepe_changed);
            connect(input, &analog_input::coupling_changed, this, &adc::ai_coupling_changed);
            _device->add_ai(input);
        }
    }
    for (int i = 0; i < _device->count_ai(); ++i)
        if (auto input = _device->ai(size_t(i)))
            input->set_rate(_rate);
    // The ring is sized last, from the final input count.
    _buffer->set(_rate, _buffer_time, _count_ai);
}

void adc::set_ai_data(double* data, int size)
{
    _buffer->push(data, size);
}

void adc::pop_data(qreal* data, int size)
{
    // The lock keeps the device's input list fixed while the block is spread over it.
    const device_lock lock(_device);
    const int count = _device->count_ai();
    for (int i = 0; i < count; ++i)
        if (auto input = ai(i))
            input->set_data(data, size, i, count);
    _device->emit_received_data();
}

void adc::get_device_data_block(qreal& value)
{
    if (_buffer)
        value = _buffer->data_block();
}

void adc::set_device_data_block(qreal& value)
{
    // The ring's return value is written back, so the caller sees the block size that was actually
    // set.
    if (_buffer)
        value = _buffer->set_data_block(value);
}

void adc::is_running(bool& value)
{
    value = isRunning();
}

QObjectList adc::analog_inputs() const
{
    QObjectList result;
    // Walks _count_ai rather than the device's own count, skipping indices that hold no
    // analog_input.
    for (int i = 0; i < _count_ai; ++i)
        if (auto input = ai(i))
            result.append(input);
    return result;
}

} // namespace varn::hw
