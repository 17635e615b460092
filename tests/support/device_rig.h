#pragma once

#include "core/analog_data.h"
#include "core/device.h"

#include <gtest/gtest.h>

#include <QtCore/QMetaObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace varn::test {

// An input with a fixed level reference, what spectra in dB refer to.
class rig_input : public analog_data
{
public:
    rig_input(device* dev, double reference);
    ~rig_input() override;
    double reference() const override { return _reference; }

private:
    const double _reference;
};

// The value of input `input` at `frame`, frames counted from the first one
// delivered.
using signal_value = std::function<double(int input, size_t frame)>;

// A device whose inputs receive blocks the way an acquisition object delivers
// them: under the device lock, a block to every input in list order, then the
// device's notice. Each call delivers on the calling thread; delivery_thread
// delivers on a thread of its own.
class device_rig
{
public:
    using input_factory = std::function<analog_data*(device* dev, int index)>;

    // `inputs` inputs at `rate` with the level reference `reference`.
    explicit device_rig(double rate, int inputs = 1, double reference = 1.0);
    // `inputs` inputs built by `make` (inputs of an acquisition object, a
    // test's own channel class), all set to `rate`.
    device_rig(double rate, int inputs, const input_factory& make);

    device& dev() const { return *_dev; }
    // The device's i-th input now; null past the last.
    analog_data* input(size_t i = 0) const { return _dev->ai(i); }
    std::vector<analog_data*> channels() const;
    // Frames delivered so far.
    size_t fed() const { return _fed; }

    // per_input[i] to input i (all equally long; inputs past the last signal
    // get nothing), in blocks of `block` frames, all in one when 0.
    void feed(const std::vector<std::vector<double>>& per_input, size_t block = 0);
    // `signal` to input 0 alone.
    void feed(const std::vector<double>& signal, size_t block = 0);
    // `frames` frames of `value` to every input, counted on from the frames
    // delivered before.
    void feed(size_t frames, const signal_value& value, size_t block = 100);

private:
    std::unique_ptr<device> _dev;
    size_t _fed = 0;
};

// Hands `signal` to a channel that has no device, in blocks of `block`
// samples (all in one when 0), as its device would.
void feed(analog_data& channel, const std::vector<double>& signal, size_t block = 0);

// One delivery as an acquisition object makes it: under the device lock,
// input i gets `frames` frames of value(i, first + k), then the device's
// notice.
void deliver(device& dev, size_t first, size_t frames, const signal_value& value);

// Delivers blocks of `block` frames of `value` (by default each block holds
// 0, 1, … block − 1) to a device on a thread of its own, as a running
// acquisition object does: until it is destroyed, stopped, or the device
// requests a stop (a device does so while it is deleted).
class delivery_thread
{
public:
    // Far beyond a block's time even in a sanitizer build on a loaded
    // machine; it only has to come before the suite's own timeout.
    static constexpr std::chrono::seconds limit{60};

    // `pause` between blocks: the default only lets the other side take
    // the lock; a block's own time paces the thread like a real device.
    explicit delivery_thread(device& dev, size_t block = 64, signal_value value = {},
                             std::chrono::microseconds pause = std::chrono::microseconds(50));
    ~delivery_thread();
    delivery_thread(const delivery_thread&) = delete;
    delivery_thread& operator=(const delivery_thread&) = delete;

    // Waits until `blocks` more blocks have been delivered; fails with a
    // message when the thread has stopped or `limit` passes first.
    [[nodiscard]] ::testing::AssertionResult wait_for(int blocks) const;
    // Ends the thread after its block in flight and joins it. A thread that
    // does not end within `limit` is a deadlock: the process aborts with a
    // message rather than stall the suite.
    void stop();
    bool running() const { return !_ended.load(); }
    int delivered() const;

private:
    void run();

    device& _dev;
    const size_t _block;
    const signal_value _value;
    const std::chrono::microseconds _pause;
    std::atomic<bool> _running{true};
    std::atomic<bool> _ended{false};
    mutable std::mutex _mutex;
    mutable std::condition_variable _changed;
    int _blocks = 0;
    QMetaObject::Connection _stop_request;
    std::thread _thread;
};

} // namespace varn::test
