#include "device_k207.h"

#include "hw/analog_input.h"
#include "hw/audio_input_device.h"

#include "core/device.h"

#include <QtCore/QTimer>
#include <QtMultimedia/QAudioDevice>
#include <QtMultimedia/QAudioSource>
#include <QtMultimedia/QMediaDevices>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int reconnect_interval_ms = 100;
constexpr int pass_ms = 100;
constexpr double full_scale = 5.0;
// The most channels the audio backend lays out without a configuration.
constexpr int max_laid_out_channels = 8;

int bytes_per_sample(QAudioFormat::SampleFormat format)
{
    switch (format) {
    case QAudioFormat::UInt8:
        return 1;
    case QAudioFormat::Int16:
        return 2;
    default:
        return 4;
    }
}

// The first audio input whose description names a k207, in any case.
QAudioDevice find_input()
{
    for (const auto& input : QMediaDevices::audioInputs())
        if (input.description().toLower().contains(QLatin1String("k207")))
            return input;
    return {};
}

} // namespace

device_k207::device_k207(QObject* parent)
    : adc(parent, false)
{
    _count_ai = 0;
    _sink = new varn::hw::audio_input_device(this);
    _sink->open(QIODevice::WriteOnly);
    // Frames the sink had to drop are a gap in the signal like an overrun
    // of the device's ring.
    connect(_sink, &varn::hw::audio_input_device::lost_data, _device, &varn::device::data_discontinuity,
            Qt::DirectConnection);
    connect(_sink, &varn::hw::audio_input_device::lost_data, _device, &varn::device::lost_buffer);
    connect(_sink, &varn::hw::audio_input_device::lost_data, this, &adc::lost_buffer);

    _reconnect_timer = new QTimer(this);
    _reconnect_timer->setInterval(reconnect_interval_ms);
    _reconnect_timer->setSingleShot(true);
    connect(_reconnect_timer, &QTimer::timeout, this, &device_k207::reconnect_device, Qt::QueuedConnection);
}

device_k207::~device_k207()
{
    _reconnect_timer->stop();
    adc::stop();
    // Not inside the input's own signal here: it can go at once.
    delete _source;
    _source = nullptr;
}

QString device_k207::type() const
{
    return QStringLiteral("k207");
}

varn::hw::analog_input* device_k207::create_ai(int index)
{
    auto input = adc::create_ai(index);
    input->set_scale(full_scale);
    return input;
}

bool device_k207::start(QString id, double rate)
{
    // A running capture ends first: the sink is resized below, and the
    // thread must not be reading it then.
    stop();
    _device->set_status(varn::device::status_init);
    const QAudioDevice input = find_input();
    _rate = rate;
    _id = id;
    if (input.isNull()) {
        _reconnect_timer->start();
        return false;
    }

    // Without a channel configuration the audio backend lays out at most
    // eight channels, and PulseAudio offers 32 on every input: a count it
    // cannot lay out makes it abort, so then the channels the input itself
    // delivers are taken.
    int channels = input.maximumChannelCount();
    if (channels > max_laid_out_channels)
        channels = input.preferredFormat().channelCount();
    channels = std::max(channels, 1);
    if (!std::isfinite(rate))
        rate = input.preferredFormat().sampleRate();
    if (rate > input.maximumSampleRate())
        rate = input.maximumSampleRate();
    else if (rate < input.minimumSampleRate())
        rate = input.minimumSampleRate();

    _format = QAudioFormat();
    _format.setSampleFormat(_sample_format);
    _format.setChannelCount(channels);
    _format.setChannelConfig(QAudioFormat::ChannelConfigUnknown);
    _format.setSampleRate(int(rate));

    _source = new QAudioSource(input, _format);
    connect(_source, &QAudioSource::stateChanged, this, &device_k207::set_state);
    _rate = _source->format().sampleRate();
    _count_ai = channels;

    _device->set_name(tr("k207") + QLatin1Char('[') + id + QLatin1Char(']'));
    _device->set_id(id);
    _device->set_rate(_rate);
    set_ai();
    apply_config();

    _is_running.store(true);
    _sink->set_buffer(_rate, bytes_per_sample(_format.sampleFormat()) * channels);
    _source->start(_sink);
    QThread::start(QThread::HighestPriority);
    _device->set_status(varn::device::status_ok);
    return true;
}

bool device_k207::stop()
{
    // A stop by the user is final: no pending retry starts the device again.
    _reconnect_timer->stop();
    adc::stop();
    release_source();
    return true;
}

void device_k207::release_source()
{
    if (!_source)
        return;
    disconnect(_source, nullptr, this, nullptr);
    _source->stop();
    _source->deleteLater();
    _source = nullptr;
}

void device_k207::set_state(QAudio::State state)
{
    if (state != QAudio::IdleState)
        return;
    // The input has gone away: look for it again.
    stop();
    if (!_reconnect_timer->isActive())
        _reconnect_timer->start();
}

void device_k207::reconnect_device()
{
    start(_id, _rate);
}

void device_k207::run()
{
    const auto bytes = std::size_t(bytes_per_sample(_format.sampleFormat()));
    std::vector<char> taken;
    taken.reserve(std::size_t(_sink->capacity()));
    std::vector<double> block;
    block.reserve(std::size_t(_sink->capacity()) / bytes);
    while (_is_running.load()) {
        taken.clear();
        _sink->get_data(std::back_inserter(taken));
        if (!taken.empty()) {
            block.clear();
            for (std::size_t i = 0; i + bytes <= taken.size(); i += bytes)
                block.push_back(double(_format.normalizedSampleValue(taken.data() + i)));
            set_ai_data(block.data(), int(block.size()));
        }
        _sleeper.sleep_ms(pass_ms);
    }
    _device->set_status(varn::device::status_idle);
}
