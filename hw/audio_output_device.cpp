/*
 * Generates the interleaved sine samples an audio output pulls: readData fills whole frames from
 * the shared frame counter and converts each sine value to the output's sample format, while
 * set_freq may change a channel's frequency from another thread through its atomic. Writes are
 * refused, and save_channels records each channel's frequency as XML.
 */
#include "hw/audio_output_device.h"

#include <QtXml/QDomDocument>
#include <QtXml/QDomElement>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace varn::hw {

namespace {

constexpr double two_pi = 2.0 * std::numbers::pi;

// Truncates toward zero and holds the value inside the sample type: a sine
// at its crest would be one past the largest 32-bit value.
template <typename T>
T to_sample(float v)
{
    const float lo = float(std::numeric_limits<T>::lowest());
    const float hi = float(std::numeric_limits<T>::max());
    // NaN fails both comparisons and lands on the lowest value.
    if (!(v > lo))
        return std::numeric_limits<T>::lowest();
    if (!(v < hi))
        return std::numeric_limits<T>::max();
    return T(v);
}

template <typename T>
void put(char* at, T value)
{
    std::memcpy(at, &value, sizeof(T));
}

} // namespace

audio_output_device::audio_output_device(QAudioFormat format, const double* freqs, QObject* parent)
    : QIODevice(parent)
    , _format(format)
    , _dt(format.sampleRate() > 0 ? 1.0 / format.sampleRate() : 0.0)
    , _channels(std::max(format.channelCount(), 0))
    , _freqs(new std::atomic<double>[size_t(std::max(format.channelCount(), 0))])
{
    for (int j = 0; j < _channels; ++j)
        _freqs[size_t(j)].store(freqs ? freqs[j] : 100.0);
}

audio_output_device::~audio_output_device() = default;

double audio_output_device::freq(int channel) const
{
    // A channel the output does not have reads as 0 Hz.
    return channel >= 0 && channel < _channels ? _freqs[size_t(channel)].load() : 0.0;
}

bool audio_output_device::set_freq(int channel, double value)
{
    if (channel < 0 || channel >= _channels || !std::isfinite(value) || value <= 0.0)
        return false;
    _freqs[size_t(channel)].store(value);
    return true;
}

qint64 audio_output_device::size() const
{
    // Together with atEnd, this makes the device report itself as never ending.
    return 100000000000LL;
}

qint64 audio_output_device::readData(char* data, qint64 max_size)
{
    const int bytes = _format.bytesPerSample();
    if (bytes <= 0 || _channels <= 0 || max_size <= 0)
        return 0;
    // Only whole frames fit: with Int16 stereo a frame is 4 bytes, so a request of 1003 bytes
    // yields 250 frames and returns 1000.
    const qint64 frames = max_size / (qint64(bytes) * _channels);
    char* at = data;
    for (qint64 f = 0; f < frames; ++f) {
        for (int j = 0; j < _channels; ++j) {
            const float v = float(std::sin(double(_frame) * two_pi * _dt * _freqs[size_t(j)].load(std::memory_order_relaxed)));
            switch (_format.sampleFormat()) {
            case QAudioFormat::UInt8:
                // Unsigned 8-bit maps -1..1 onto 0..255, with silence at 127.5 truncated to 127.
                put(at, to_sample<quint8>((v + 1.0f) * 255.0f * 0.5f));
                break;
            case QAudioFormat::Int16:
                put(at, to_sample<qint16>(v * 65535.0f * 0.5f));
                break;
            case QAudioFormat::Int32:
                put(at, to_sample<qint32>(v * 4294967296.0f * 0.5f));
                break;
            case QAudioFormat::Float:
                put(at, v);
                break;
            default:
                // A sample format without a case yields no data.
                return 0;
            }
            at += bytes;
        }
        ++_frame;
    }
    // Only whole frames: a partial frame would leave bytes unwritten and
    // shift the channels of everything after it.
    return at - data;
}

qint64 audio_output_device::writeData(const char*, qint64)
{
    return 0;
}

void audio_output_device::save_channels(QDomElement& dac)
{
    auto doc = dac.ownerDocument();
    for (int j = 0; j < _channels; ++j) {
        auto channel = doc.createElement(QStringLiteral("channel"));
        channel.setAttribute(QStringLiteral("freq"), freq(j));
        dac.appendChild(channel);
    }
}

} // namespace varn::hw
