/*
 * Feeds test devices the way an acquisition does. Each delivery takes the device lock, gives every
 * input its block in list order, and then emits the device's received-data notice. in_blocks cuts
 * a signal into blocks, and deliver_with performs one locked delivery; the device_rig feed
 * overloads, deliver and delivery_thread all go through it. device_rig keeps the count of fed
 * frames in _fed, so generated signals keep numbering frames across calls. delivery_thread repeats
 * deliveries on a thread of its own and counts blocks under a mutex. Its wait_for and stop wait on
 * a condition variable, bounded by limit.
 */
#include "support/device_rig.h"

#include "core/device_lock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace varn::test {

namespace {

// Calls deliver(first, n) for consecutive blocks of `block` frames covering
// `total`; once, with everything, when `block` is 0.
template <class Deliver>
void in_blocks(size_t total, size_t block, Deliver deliver)
{
    // Example: total 10 with block 4 gives (0, 4), (4, 4), (8, 2). Block 0 gives one call even
    // when total is 0, while total 0 with a nonzero block calls nothing.
    if (block == 0) {
        deliver(size_t(0), total);
        return;
    }
    for (size_t first = 0; first < total; first += block)
        deliver(first, std::min(block, total - first));
}

// Under the device lock, every input that fill(index, input) gives a block
// to receives it, in list order; then the device's notice.
template <class Fill>
void deliver_with(device& dev, Fill fill)
{
    device_lock lock(&dev);
    // Inputs are walked until dev.ai returns null; an input whose fill returns false keeps its
    // data unset, but the notice is emitted all the same.
    for (size_t i = 0; auto in = dev.ai(i); ++i)
        if (fill(i, *in))
            in->set_data(in->begin(), in->end());
    dev.emit_received_data();
}

void feed_signals(device& dev, const std::vector<const std::vector<double>*>& per_input, size_t block)
{
    const size_t total = per_input.empty() ? 0 : per_input.front()->size();
    // One block cuts the same frame range from each signal, so all must be equally long; on a
    // mismatch the failure is recorded and nothing is delivered.
    for (const auto* s : per_input)
        if (s->size() != total) {
            ADD_FAILURE() << "signals of " << total << " and " << s->size() << " frames fed side by side";
            return;
        }
    in_blocks(total, block, [&](size_t first, size_t n) {
        deliver_with(dev, [&](size_t i, analog_data& in) {
            // Inputs beyond the given signals receive nothing in this delivery.
            if (i >= per_input.size())
                return false;
            const auto from = per_input[i]->begin() + std::ptrdiff_t(first);
            in.assign(from, from + std::ptrdiff_t(n));
            return true;
        });
    });
}

} // namespace

rig_input::rig_input(device* dev, double reference)
    : analog_data(static_cast<data_model_node*>(dev), false)
    , _reference(reference)
{
}

rig_input::~rig_input()
{
    prepare_deleting();
}

device_rig::device_rig(double rate, int inputs, double reference)
    : device_rig(rate, inputs, [reference](device* dev, int) { return new rig_input(dev, reference); })
{
}

device_rig::device_rig(double rate, int inputs, const input_factory& make)
    : _dev(std::make_unique<device>(nullptr))
{
    _dev->set_rate(rate);
    for (int i = 0; i < inputs; ++i) {
        auto in = make(_dev.get(), i);
        in->set_rate(rate);
        _dev->add_ai(in);
    }
}

std::vector<analog_data*> device_rig::channels() const
{
    std::vector<analog_data*> result;
    for (size_t i = 0; auto in = _dev->ai(i); ++i)
        result.push_back(in);
    return result;
}

void device_rig::feed(const std::vector<std::vector<double>>& per_input, size_t block)
{
    std::vector<const std::vector<double>*> each;
    for (const auto& s : per_input)
        each.push_back(&s);
    feed_signals(*_dev, each, block);
    _fed += per_input.empty() ? 0 : per_input.front().size();
}

void device_rig::feed(const std::vector<double>& signal, size_t block)
{
    feed_signals(*_dev, {&signal}, block);
    _fed += signal.size();
}

void device_rig::feed(size_t frames, const signal_value& value, size_t block)
{
    // Frame numbers continue from _fed: with _fed 100, 100 frames in blocks of 64 call value for
    // frames 100–163 and 164–199, leaving _fed at 200.
    in_blocks(frames, block, [&](size_t, size_t n) {
        deliver(*_dev, _fed, n, value);
        _fed += n;
    });
}

void feed(analog_data& channel, const std::vector<double>& signal, size_t block)
{
    // Writes straight into one channel, without the device lock or the device's notice.
    in_blocks(signal.size(), block, [&](size_t first, size_t n) {
        const auto from = signal.begin() + std::ptrdiff_t(first);
        channel.assign(from, from + std::ptrdiff_t(n));
        channel.set_data(channel.begin(), channel.end());
    });
}

void deliver(device& dev, size_t first, size_t frames, const signal_value& value)
{
    deliver_with(dev, [&](size_t i, analog_data& in) {
        // Each input is resized to the block, and frame k gets value(input index, first + k).
        in.resize(frames);
        for (size_t k = 0; k < frames; ++k)
            in[k] = value(int(i), first + k);
        return true;
    });
}

delivery_thread::delivery_thread(device& dev, size_t block, signal_value value, std::chrono::microseconds pause)
    : _dev(dev)
    , _block(block)
    , _value(value ? std::move(value) : [block](int, size_t frame) { return double(frame % block); })
    , _pause(pause)
{
    // Direct: the device asks while it is deleted and must not go before
    // this thread has ended.
    _stop_request = QObject::connect(&dev, &device::stop, [this] { stop(); });
    // The thread starts last, after every member it reads has been set.
    _thread = std::thread([this] { run(); });
}

delivery_thread::~delivery_thread()
{
    stop();
    QObject::disconnect(_stop_request);
}

::testing::AssertionResult delivery_thread::wait_for(int blocks) const
{
    std::unique_lock lock(_mutex);
    const int target = _blocks + blocks;
    _changed.wait_for(lock, limit, [&] { return _blocks >= target || _ended.load(); });
    if (_blocks >= target)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << (_ended.load() ? "the delivering thread has stopped"
                             : "no block delivered for " + std::to_string(limit.count()) +
                                   " s: the delivering thread is stuck (a deadlock?)")
           << " after " << _blocks << " blocks, " << blocks << " more awaited";
}

void delivery_thread::stop()
{
    _running.store(false);
    // Asked from within a delivery, the loop ends after it; the destructor
    // joins.
    if (!_thread.joinable() || _thread.get_id() == std::this_thread::get_id())
        return;
    // Waiting for _ended within a limit turns a hung delivery into an abort with a message rather
    // than a join that never returns. A later call finds the thread no longer joinable and returns
    // at once.
    std::unique_lock lock(_mutex);
    if (!_changed.wait_for(lock, limit, [&] { return _ended.load(); })) {
        std::fprintf(stderr, "delivery_thread: the delivering thread did not end within %lld s after its stop: "
                             "a deadlock\n", static_cast<long long>(limit.count()));
        std::abort();
    }
    lock.unlock();
    _thread.join();
}

int delivery_thread::delivered() const
{
    std::lock_guard lock(_mutex);
    return _blocks;
}

void delivery_thread::run()
{
    for (size_t first = 0; _running.load(); first += _block) {
        deliver(_dev, first, _block, _value);
        {
            std::lock_guard lock(_mutex);
            ++_blocks;
        }
        _changed.notify_all();
        // A device delivers a block every few milliseconds. Without a pause
        // this thread would take the lock straight back each time, and the
        // other side would hardly ever get it.
        std::this_thread::sleep_for(_pause);
    }
    {
        std::lock_guard lock(_mutex);
        // _ended is set under the mutex so a waiter that has just checked the predicate cannot
        // miss the notification that follows.
        _ended.store(true);
    }
    _changed.notify_all();
}

} // namespace varn::test
