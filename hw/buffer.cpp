#include "hw/buffer.h"

#include "core/logger.h"

#include <QtCore/QtDebug>

#include <algorithm>
#include <cmath>

namespace varn::hw {

buffer::buffer(bool synchronous, QObject* parent)
    : QThread(parent)
    , _is_synchronous(synchronous)
{
    _joined.attach(this);
}

buffer::~buffer()
{
    stop_thread();
}

void buffer::stop_thread()
{
    _is_running.store(false);
    _sleeper.wake();
    if (QThread::currentThread() != this) {
        wait();
        _joined.after_wait();
    }
}

void buffer::set(double rate, double seconds, int channels)
{
    stop_thread();
    const double frames = std::round(rate * seconds);
    if (!std::isfinite(frames) || frames <= 0.0 || channels <= 0)
        return;
    const double n = frames * double(channels);
    if (n > double(max_length)) {
        logger::error(QStringLiteral("adc"),
                      tr("ring of %1 values for %2 channels at %3 Hz is too large").arg(n).arg(channels).arg(rate));
        return;
    }
    {
        std::lock_guard lock(_lock);
        resize(size_t(n), 0.0);
        _rate = rate;
        _write_pos = 0;
        _read_pos = 0;
        _channels = channels;
    }
    set_data_block();
    // A synchronous ring hands its blocks out inside the append; its thread
    // is not used.
    if (_is_synchronous)
        return;
    _is_running.store(true);
    start(QThread::HighPriority);
}

double buffer::set_data_block(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0.0)
        seconds = 0.0;
    qint64 frames = std::llround(_rate * seconds);
    // A block longer than the ring would never fill: the ring keeps at most
    // its length minus one frame.
    const qint64 ring_frames = _channels > 0 ? qint64(size()) / _channels : 0;
    if (ring_frames > 1 && frames > ring_frames - 1)
        frames = ring_frames - 1;
    const int block = int(frames * _channels);
    _block_size.store(block);
    if (_rate != 0.0 && _channels != 0)
        seconds = double(block) / _rate / double(_channels);
    _data_block.store(seconds);
    return seconds;
}

void buffer::set_data_block()
{
    set_data_block(_data_block.load());
}

int buffer::stored_locked() const
{
    const int n = _write_pos - _read_pos;
    return n < 0 ? n + int(size()) : n;
}

int buffer::available() const
{
    std::lock_guard lock(_lock);
    return stored_locked();
}

void buffer::push(double* data, int size)
{
    bool overrun = false;
    int r = 0, w0 = 0, w = 0, n = 0;
    {
        std::lock_guard lock(_lock);
        const int length = int(this->size());
        if (length == 0 || size <= 0)
            return;
        n = size;
        // An append of the whole ring or more would bring the write position
        // back onto the read position and hand out nothing: keep its newest
        // values up to one frame less than the ring.
        const int room = std::max(length - std::max(_channels, 1), 1);
        if (n > room) {
            data += n - room;
            n = room;
            overrun = true;
        }
        w0 = _write_pos;
        r = _read_pos;
        int done = 0;
        while (done < n) {
            const int piece = std::min(n - done, length - _write_pos);
            std::copy(data + done, data + done + piece, begin() + _write_pos);
            done += piece;
            _write_pos = (_write_pos + piece) % length;
        }
        if (r > w0)
            overrun = overrun || w0 + n >= r;
        else if (r < w0)
            overrun = overrun || w0 + n >= r + length;
        // On an overrun the ring keeps its newest values, one frame less than
        // its length, and the consumer goes on from the oldest of them. (Left
        // where it was, the read position could even meet the write position
        // and the whole ring would count as empty.)
        if (overrun)
            _read_pos = (_write_pos + std::max(_channels, 1)) % length;
        w = _write_pos;
    }
    if (overrun) {
        qDebug() << "lost buffer" << r << w << n;
        logger::error(QStringLiteral("adc"), QStringLiteral("lost buffer"));
        Q_EMIT lost_data();
    }
    if (_is_synchronous)
        while (pop_data(false)) {
        }
}

bool buffer::hand_out(int count, bool whole_blocks_only)
{
    int k = 0;
    {
        std::lock_guard lock(_lock);
        const int stored = stored_locked();
        if (stored == 0)
            return false;
        if (whole_blocks_only && count > 0 && stored < count)
            return false;
        k = (count > 0 && count <= stored) ? count : stored;
        const int length = int(size());
        _block.clear();
        const int head = std::min(k, length - _read_pos);
        _block.insert(_block.end(), begin() + _read_pos, begin() + _read_pos + head);
        _block.insert(_block.end(), begin(), begin() + (k - head));
        _read_pos = (_read_pos + k) % length;
    }
    Q_EMIT pop(_block.data(), k);
    return true;
}

bool buffer::pop_data(bool all)
{
    return hand_out(all ? 0 : _block_size.load(), !all);
}

void buffer::pop_tail()
{
    while (hand_out(0, false)) {
    }
}

void buffer::run()
{
    while (_is_running.load()) {
        // Every complete block goes out in each pass, so blocks shorter than
        // the poll interval do not pile up.
        while (_is_running.load() && pop_data(false)) {
        }
        _sleeper.sleep_ms(10);
    }
}

} // namespace varn::hw
