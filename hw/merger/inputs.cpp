/*
 * Builds the merger's ring from its sources, feeds it from the sources' delivery threads and
 * drains whole frames on the merger's own thread. init sizes the counters and ring, connects each
 * source device once and mirrors every source as a channel; start resets the counters and runs the
 * thread. data_recieved writes each source's samples at its own frame counter, and run copies the
 * frames all sources have filled and hands them on, letting a subclass pace its sources between
 * rounds. A deleted source or device is nulled out under the ring lock and skipped from then on.
 */
#include "hw/merger/inputs.h"

#include "hw/analog_input.h"
#include "hw/buffer.h"

#include "core/analog_data.h"
#include "core/device.h"
#include "core/device_lock.h"
#include "core/logger.h"

#include <algorithm>
#include <cmath>

namespace varn::hw::merger {

namespace {

const QString tag = QStringLiteral("adc");

} // namespace

// All sources play at the first source's rate; a null source anywhere makes init build nothing.
inputs::inputs(const std::vector<varn::analog_data*>& sources, size_t buffer_size, size_t samples, QObject* parent)
    : adc(parent, true)
    , _inputs(sources)
    , _samples(samples)
{
    if (!_inputs.empty() && _inputs.front())
        init(_inputs.front()->get_rate(), buffer_size);
    else
        init(0.0, buffer_size);
}

inputs::inputs(size_t samples, QObject* parent)
    : adc(parent, true)
    , _samples(samples)
{
}

inputs::~inputs()
{
    adc::stop();
    // A source device may be delivering: it lets go of the merger between
    // two blocks.
    std::vector<varn::device*> devices;
    {
        std::lock_guard lock(_ring_lock);
        devices = _devices;
    }
    // Several sources may share a device: each is locked and disconnected once, and forgotten
    // (null) devices are skipped.
    std::sort(devices.begin(), devices.end());
    devices.erase(std::unique(devices.begin(), devices.end()), devices.end());
    for (auto d : devices)
        if (d) {
            device_lock lock(d);
            disconnect(d, nullptr, this, nullptr);
        }
}

QString inputs::type() const
{
    return QStringLiteral("merger");
}

void inputs::init(double rate, size_t buffer_size)
{
    _rate = rate;
    _device->set_rate(rate);
    _buffer_size = buffer_size;
    const size_t n = _inputs.size();
    // On a refusal the sources are dropped and no ring is built, so no source gets connected.
    if (n == 0 || std::find(_inputs.begin(), _inputs.end(), nullptr) != _inputs.end()) {
        logger::warning(tag, QStringLiteral("inputs::inputs init error: _inputs is empty"));
        _inputs.clear();
        return;
    }
    if (!std::isfinite(rate) || rate <= 0.0 || buffer_size == 0 ||
        double(buffer_size) * double(n) > double(buffer::max_length)) {
        logger::error(tag, tr("merger: a ring of %1 frames of %2 channels at %3 Hz cannot be built")
                               .arg(buffer_size)
                               .arg(n)
                               .arg(rate));
        _inputs.clear();
        return;
    }
    _written.assign(n, 0);
    _received.assign(n, 0);
    _devices.assign(n, nullptr);
    _data.assign(buffer_size * n, 0.0);
    for (size_t i = 0; i < n; ++i) {
        auto source = _inputs[i];
        auto dev = source->root();
        if (dev) {
            // A device that feeds several sources is connected once; _devices still records it per
            // source, which is how data_recieved finds the sources of a block.
            if (std::find(_devices.begin(), _devices.end(), dev) == _devices.end()) {
                // Joins the device between two of its blocks.
                device_lock lock(dev);
                connect(dev, &varn::device::recieved_data, this, &inputs::data_recieved, Qt::DirectConnection);
                connect(dev, &data_model_node::deleting, this, [this, dev] { forget_source(dev); },
                        Qt::DirectConnection);
            }
            _devices[i] = dev;
        }
        connect(source, &data_model_node::deleting, this, [this, source] { forget_source(source); },
                Qt::DirectConnection);

        auto input = new analog_input(rate, source->name(), false, false, _device);
        input->set_color(source->color());
        input->set_sensitivity(1.0);
        _device->add_ai(input);
    }
    _count_ai = int(n);
    // The ring lasts buffer_size / rate seconds, e.g. 5000 frames at 1000 Hz make 5 s.
    _buffer->set(rate, double(buffer_size) / rate, _count_ai);
    set_data_block(10.0);
}

void inputs::forget_source(const QObject* gone)
{
    // Runs under the lock of the tree that goes, so no block of it is being
    // collected.
    std::lock_guard lock(_ring_lock);
    for (size_t i = 0; i < _inputs.size(); ++i) {
        if (_inputs[i] == gone)
            _inputs[i] = nullptr;
        if (i < _devices.size() && _devices[i] == gone)
            _devices[i] = nullptr;
    }
}

bool inputs::start(QString id, double rate)
{
    _rate = rate;
    _device->set_rate(rate);
    _id = id;
    _device->set_id(id);
    stop();
    if (_written.empty())
        return false;
    for (auto source : _inputs)
        if (source)
            source->purge();
    {
        std::lock_guard lock(_ring_lock);
        std::fill(_written.begin(), _written.end(), 0);
        std::fill(_received.begin(), _received.end(), 0);
        _read = 0;
        _lapped = false;
    }
    // Set before the thread runs, so that no block of the sources between
    // this start and the first round is missed.
    _is_running.store(true);
    QThread::start(QThread::InheritPriority);
    return true;
}

// Runs on the delivering device's thread (direct connection) and copies every source of that
// device into the ring.
void inputs::data_recieved(varn::device* device)
{
    if (!_is_running.load())
        return;
    int lapped = -1;
    {
        std::lock_guard lock(_ring_lock);
        const size_t n = _inputs.size();
        for (size_t i = 0; i < n; ++i) {
            if (_devices[i] != device || !_inputs[i])
                continue;
            const auto& block = *_inputs[i];
            uint64_t& w = _written[i];
            for (const double v : block) {
                // Example, ring of 4 frames: with _read at 0, frame 4 of a source moves _read to 1
                // and frame 5 moves it to 2; frames 0 and 1 of a slower source are then skipped.
                const uint64_t frame = w++;
                // Frames dropped at a lap of another source are gone for
                // every source.
                if (frame < _read)
                    continue;
                if (frame - _read >= _buffer_size) {
                    // A whole ring ahead of the delivery: the oldest frames
                    // go whole, so the others stay aligned.
                    _read = frame - _buffer_size + 1;
                    if (!_lapped)
                        lapped = int(i);
                    _lapped = true;
                }
                _data[size_t(frame % _buffer_size) * n + i] = v;
            }
            // Counts the whole block, skipped samples included; this is what correct_data_flow
            // compares.
            _received[i] += block.size();
        }
    }
    // Logged outside the lock, and only for the first lap since frames were last delivered.
    if (lapped >= 0)
        logger::warning(tag, QStringLiteral("merger lost buffer for input %1").arg(lapped));
    // Wakes the delivery thread so it need not wait out its 1 ms sleep.
    _sleeper.wake();
}

size_t inputs::size_to_send() const
{
    std::lock_guard lock(_ring_lock);
    return size_to_send_locked();
}

size_t inputs::size_to_send_locked() const
{
    if (_written.empty())
        return 0;
    const uint64_t filled = *std::min_element(_written.begin(), _written.end());
    // Only frames every source has written count. Example: written {7, 5} with _read at 2 gives 3
    // frames, 6 values for two sources.
    return filled > _read ? size_t(filled - _read) * _written.size() : 0;
}

void inputs::correct_data_flow(const std::vector<size_t>&)
{
}

void inputs::run()
{
    const size_t n = _written.size();
    if (n == 0)
        return;
    // The frame count is read once per run; a total of 0 delivers nothing.
    const uint64_t total = _samples.load();
    uint64_t sent = 0;
    std::vector<size_t> received;
    std::vector<double> block;
    while (sent != total) {
        {
            std::lock_guard lock(_ring_lock);
            // Copied under the lock so that correct_data_flow, which may suspend sources, runs
            // without holding it.
            received = _received;
        }
        correct_data_flow(received);
        uint64_t frames = 0;
        {
            std::lock_guard lock(_ring_lock);
            // Never more than the run still owes, so no more than the total is sent.
            frames = std::min<uint64_t>(size_to_send_locked() / n, total - sent);
            block.resize(size_t(frames) * n);
            // Taken out of the ring in at most two pieces, its end and its
            // start.
            const size_t first = size_t(_read % _buffer_size);
            // Example, ring of 4 frames: _read at 3 and 3 frames give one frame from slot 3, then
            // two from slots 0 and 1.
            const size_t head = std::min<size_t>(size_t(frames), _buffer_size - first);
            std::copy_n(_data.begin() + ptrdiff_t(first * n), head * n, block.begin());
            std::copy_n(_data.begin(), (size_t(frames) - head) * n, block.begin() + ptrdiff_t(head * n));
            _read += frames;
            // A stalled source is reported once, not at every round.
            if (frames > 0)
                _lapped = false;
        }
        if (frames > 0)
            set_ai_data(block.data(), int(block.size()));
        else
            _sleeper.sleep_ms(1);
        sent += frames;
        if (!_is_running.load())
            break;
    }
    _buffer->pop_tail();
}

} // namespace varn::hw::merger
