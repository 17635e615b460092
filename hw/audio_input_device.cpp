#include "hw/audio_input_device.h"

#include "core/logger.h"

#include <algorithm>
#include <cmath>

namespace varn::hw {

audio_input_device::audio_input_device(QObject* parent)
    : QIODevice(parent)
    , _ring(1000, 0)
{
}

void audio_input_device::set_buffer(double rate, int frame_size)
{
    frame_size = std::max(frame_size, 1);
    // A whole number of frames, at least one: frames never straddle the end.
    const double frames = std::isfinite(rate) ? std::clamp(std::floor(rate), 1.0, 1.0e7) : 1.0;
    std::lock_guard lock(_lock);
    std::vector<char>(size_t(frames) * size_t(frame_size), 0).swap(_ring);
    _frame_size = frame_size;
    _written = 0;
    _read = 0;
    _lapped = false;
}

int audio_input_device::frame_size() const
{
    std::lock_guard lock(_lock);
    return _frame_size;
}

qint64 audio_input_device::capacity() const
{
    std::lock_guard lock(_lock);
    return qint64(_ring.size());
}

qint64 audio_input_device::readData(char*, qint64)
{
    return -1;
}

qint64 audio_input_device::writeData(const char* data, qint64 len)
{
    if (len <= 0)
        return 0;
    bool report = false;
    {
        std::lock_guard lock(_lock);
        const uint64_t size = _ring.size();
        const uint64_t fs = uint64_t(_frame_size);
        // Bytes older than one ring length would be overwritten at once:
        // only the newest ones are copied.
        uint64_t skip = uint64_t(len) > size ? uint64_t(len) - size : 0;
        uint64_t pos = _written + skip;
        const char* from = data + skip;
        uint64_t left = uint64_t(len) - skip;
        while (left > 0) {
            const uint64_t at = pos % size;
            const uint64_t piece = std::min(left, size - at);
            std::copy(from, from + piece, _ring.begin() + qint64(at));
            from += piece;
            pos += piece;
            left -= piece;
        }
        _written += uint64_t(len);
        if (_written - _read > size) {
            // The reader goes on from the oldest whole frame still in the
            // ring: frames start at multiples of the frame size.
            const uint64_t oldest = (_written - size + fs - 1) / fs * fs;
            _read = oldest;
            report = !_lapped;
            _lapped = true;
        }
    }
    if (report) {
        logger::error(QStringLiteral("adc"), QStringLiteral("lost buffer"));
        Q_EMIT lost_data();
    }
    return len;
}

void audio_input_device::get_data(std::back_insert_iterator<std::vector<char>> out)
{
    std::lock_guard lock(_lock);
    _lapped = false;
    const uint64_t size = _ring.size();
    const uint64_t fs = uint64_t(_frame_size);
    uint64_t n = (_written - _read) / fs * fs;
    while (n > 0) {
        const uint64_t at = _read % size;
        const uint64_t piece = std::min(n, size - at);
        std::copy(_ring.begin() + qint64(at), _ring.begin() + qint64(at + piece), out);
        _read += piece;
        n -= piece;
    }
}

} // namespace varn::hw
