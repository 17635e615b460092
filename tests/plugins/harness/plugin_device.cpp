/*
 * Builds a device through the hardware registry and records what it reports, under one mutex. Each
 * signal is connected directly to a lambda, with _receiver as its context, so the lambda runs on
 * the emitting thread and appends or counts. record_block appends each input's new block to that
 * channel's samples. The wait helpers run the event loop until a condition over these records
 * holds. Teardown stops the device, cuts the connections under the device lock, and deletes the
 * device while the registry still exists.
 */
#include "harness/plugin_device.h"

#include "hw/adc.h"
#include "hw/hw.h"

#include "core/analog_data.h"
#include "core/device.h"
#include "core/device_lock.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>

#include <algorithm>

namespace varn::test {

// _registry is declared before _adc, so it exists when create_adc runs.
plugin_device::plugin_device(const QString& type, const QString& folder)
    : _registry(std::make_unique<hw::hw>(folder.isEmpty() ? hw::hw::default_directory() : folder, nullptr))
    , _adc(_registry->create_adc(type, nullptr))
{
    // An unknown type leaves both _adc and _node null, with nothing connected.
    if (!_adc)
        return;
    _node = _adc->varn_device();
    // Every notice is taken on the thread that sends it.
    const auto direct = Qt::DirectConnection;
    QObject::connect(_node, &device::status_changed, &_receiver,
                     [this] { locked([&] { _statuses.push_back(_node->status_()); }); }, direct);
    QObject::connect(_adc.get(), &hw::adc::error, &_receiver, [this](const QString& title, const QString& message) {
        locked([&] { _errors.push_back({title, message}); });
    }, direct);
    // Makes a slot that increments the given counter under the mutex.
    const auto count = [this](int& counter) { return [this, &counter] { locked([&] { ++counter; }); }; };
    QObject::connect(_node, &device::lost_buffer, &_receiver, count(_lost_buffers), direct);
    QObject::connect(_node, &device::data_discontinuity, &_receiver, count(_discontinuities), direct);
    QObject::connect(_node, &device::started, &_receiver, count(_started), direct);
    QObject::connect(_node, &device::stopped, &_receiver, count(_stopped), direct);
    QObject::connect(_node, &device::recieved_data, &_receiver, [this] { record_block(); }, direct);
}

plugin_device::~plugin_device()
{
    if (!_adc)
        return;
    _adc->stop();
    {
        // No block is in delivery while the recorder lets go.
        device_lock lock(_node);
        // Disconnecting by receiver removes every slot made in the constructor.
        QObject::disconnect(_node, nullptr, &_receiver, nullptr);
        QObject::disconnect(_adc.get(), nullptr, &_receiver, nullptr);
    }
    // Deleted here, before member destruction reaches the registry.
    _adc.reset();
    // Queued notices of the device die with it; let the loop drop them.
    QCoreApplication::processEvents();
}

void plugin_device::record_block()
{
    // Inside the device lock, on the delivering thread.
    std::lock_guard lock(_mutex);
    // The channel count is read per block, so the lists grow with the inputs and stay in step.
    // frames() reads the first list.
    const int count = _node->count_ai();
    _samples.resize(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const auto input = _node->ai(std::size_t(i));
        _samples[std::size_t(i)].insert(_samples[std::size_t(i)].end(), input->begin(), input->end());
    }
}

void plugin_device::request_start(const QString& id, double rate)
{
    Q_EMIT _node->start(id, rate);
}

void plugin_device::request_stop()
{
    Q_EMIT _node->stop();
}

int plugin_device::status() const
{
    return _node->status_();
}

int plugin_device::errors_titled(const QString& title) const
{
    const auto all = errors();
    // Copies the reports under the lock, then counts them outside it.
    return int(std::count_if(all.begin(), all.end(), [&](const error_report& e) { return e.title == title; }));
}

bool plugin_device::wait_until(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    // A condition already true returns at once. Otherwise it is rechecked after each pass of up to
    // 5 ms of events and a 1 ms sleep, until more than ms have passed.
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

bool plugin_device::wait_for_status(int status, int ms)
{
    return wait_until([&] { return this->status() == status; }, ms);
}

bool plugin_device::wait_for_frames(std::size_t count, int ms)
{
    return wait_until([&] { return frames() >= count; }, ms);
}

bool plugin_device::wait_for_errors(const QString& title, int count, int ms)
{
    return wait_until([&] { return errors_titled(title) >= count; }, ms);
}

} // namespace varn::test
