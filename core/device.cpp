/*
 * Root of a measurement tree that keeps a recursive-mutex-guarded list of analog inputs and
 * reaches its acquisition object only by emitting signals whose directly connected handlers fill
 * in out-parameters or return values. device_lock (core/device_lock.h) takes the same mutex
 * through lock_ai and unlock_ai, so input-list changes and teardown serialize with block delivery.
 * A status change swaps the node icon for one read from the resources. load applies the element's
 * attributes, emits load_device and start, pumps events while the status stays at init, loads the
 * children, and finally emits restart or stop.
 */
#include "core/device.h"

#include "core/analog_data.h"
#include "core/device_lock.h"
#include "core/logger.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QThread>

#include <cmath>

namespace varn {

namespace {

// Maps a status to an icon resource: status_ok, status_unset and any unknown value keep the ok
// icon, and all three failure states share one icon. If the resource cannot be opened, the result
// is an empty array.
QByteArray status_icon(int status)
{
    const char* name = ":/icon/device_ok";
    switch (status) {
    case device::status_idle: name = ":/icon/device_idle"; break;
    case device::status_init: name = ":/icon/device_init"; break;
    case device::status_fail:
    case device::status_fail_config:
    case device::status_fail_other: name = ":/icon/device_fail"; break;
    default: break;
    }
    QFile file(QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

device::device(data_model_node* parent)
    : data_model_node(device_node, parent, false)
{
}

// Taking and at once dropping the lock blocks until a thread holding it lets go; only then are the
// children deleted, and stop is emitted after the tree is gone.
device::~device()
{
    {
        // A delivery in progress finishes before the channels go.
        const device_lock wait_for_delivery(this);
    }
    prepare_deleting();
    Q_EMIT stop();
}

// Null and already listed inputs are ignored. The removal lambda has this device as its context,
// so Qt drops the connection when the device is destroyed.
void device::add_ai(analog_data* input)
{
    if (!input)
        return;
    const device_lock lock(this);
    if (!_ai.contains(input)) {
        _ai.append(input);
        // An input deleted by anyone leaves the list at once, so the
        // delivering thread never reaches a deleted channel.
        connect(input, &data_model_node::deleting, this, [this, input] {
            const device_lock lock(this);
            _ai.removeAll(input);
        }, Qt::DirectConnection);
    }
}

// The unsigned index makes a negative value out of range; any out-of-range index yields null. The
// recursive mutex lets a thread that already holds a device_lock call this.
analog_data* device::ai(size_t index) const
{
    std::lock_guard lock(_lock);
    return index < size_t(_ai.size()) ? _ai.at(qsizetype(index)) : nullptr;
}

int device::count_ai() const
{
    std::lock_guard lock(_lock);
    return int(_ai.size());
}

// The list is copied and emptied before any deletion, so each input's deleting handler calls
// removeAll on an empty list; the recursive mutex lets that handler relock on this thread.
void device::clear()
{
    const device_lock lock(this);
    const auto inputs = _ai;
    _ai.clear();
    for (auto input : inputs)
        delete input;
}

// The reason is ignored. Every lock_ai needs a matching unlock_ai on the same thread.
void device::lock_ai(const QString&)
{
    _lock.lock();
}

void device::unlock_ai(const QString&)
{
    _lock.unlock();
}

void device::emit_received_data()
{
    // Counted before the notice, so a handler reading received_count sees this block included.
    _received.fetch_add(1);
    Q_EMIT recieved_data(this);
}

QString device::device_type()
{
    // Returns the value of the last handler called, or an empty string when nothing is connected.
    return Q_EMIT get_type();
}

QVariant device::get_parameter(int idx)
{
    QVariant value;
    Q_EMIT get_device_parameter(idx, value);
    return value;
}

void device::set_parameter(int idx, const QVariant& value)
{
    Q_EMIT set_device_parameter(idx, value);
}

bool device::is_running()
{
    bool value = false;
    Q_EMIT get_is_running_value(value);
    return value;
}

double device::data_block()
{
    qreal value = 0;
    Q_EMIT get_device_data_block(value);
    return value;
}

void device::set_data_block(double value)
{
    // The signal takes a non-const reference; anything a handler writes back into v is discarded.
    qreal v = value;
    Q_EMIT set_device_data_block(v);
}

QJsonObject device::settings() const
{
    QJsonObject result;
    Q_EMIT get_settings(result);
    return result;
}

bool device::set_parameter(const QString& name, const QVariant& value)
{
    bool res = false;
    Q_EMIT set_setting_value(name, value, res);
    // parameter_changed is sent only when some handler set res to true.
    if (res)
        Q_EMIT parameter_changed(name);
    return res;
}

void device::set_settings(const QJsonObject& values)
{
    Q_EMIT set_settings_values(values);
}

void device::set_status(int status)
{
    // exchange stores the new status and returns the old one, so a repeated value, e.g.
    // set_status(2) twice, stops here the second time without touching the icon.
    if (_status.exchange(status) == status)
        return;
    set_icon(status_icon(status));
    Q_EMIT status_changed();
    Q_EMIT parameter_changed(QString());
}

void device::save(QDomElement& element)
{
    // The handler writes its attributes first; the base then writes node and name, overriding a
    // handler-written attribute of the same name.
    Q_EMIT save_device(element);
    data_model_node::save(element);
}

void device::load(const QDomElement& element)
{
    const int running = element.attribute(QStringLiteral("is_running"), QStringLiteral("0")).toInt();
    const QString id = element.attribute(QStringLiteral("id"));
    bool ok = false;
    // A missing attribute yields "0" and parses as 0; text such as "abc" fails to parse and falls
    // back to 0 with a warning.
    double rate = element.attribute(QStringLiteral("rate"), QStringLiteral("0")).toDouble(&ok);
    // A negative rate is a request of its own: the file player saves -1 so
    // that loading opens its recording without playing it.
    if (!ok || !std::isfinite(rate)) {
        logger::warning(QStringLiteral("device"), QStringLiteral("rate \"%1\" of \"%2\" is not a valid rate, 0 used")
                                                      .arg(element.attribute(QStringLiteral("rate")), name()));
        rate = 0.0;
    }
    _id = id;
    _rate.store(rate);

    // Events run below while the start settles; any of them may delete this
    // device, after which nothing of it may be touched.
    QPointer<device> self(this);
    Q_EMIT load_device(element);
    if (!self)
        return;
    Q_EMIT start(id, rate);
    // At most 500 rounds of 10 ms, about five seconds. Each round processes events so queued
    // calls, such as a status change, can run; the loop stops early once the status leaves init or
    // the device is gone.
    for (int i = 0; i < 500 && self && _status.load() == status_init; ++i) {
        QThread::msleep(10);
        QCoreApplication::processEvents();
    }
    if (!self)
        return;
    // Children are loaded only after the start has settled, or after the wait has run out.
    data_model_node::load(element);
    if (!self)
        return;
    // Any non-zero is_running attribute restarts the device; a missing one reads as 0 and stops
    // it.
    if (running != 0)
        Q_EMIT restart();
    else
        Q_EMIT stop();
}

} // namespace varn
