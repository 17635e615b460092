/*
 * Runs an audio device through Qt Multimedia as an acquisition device. start looks the identifier
 * up among inputs first, then outputs. An input gets a QAudioSource writing into
 * audio_input_device, and run, on the thread, polls its bytes, converts each sample to a
 * normalized double and hands the interleaved block to set_ai_data. An output gets a QAudioSink
 * and an audio_output_device fed from the per-channel frequency list, started and stopped by the
 * dac setting. Frequencies, volume and sample format are kept in members so they survive restarts
 * and go to and from the workspace.
 */
#include "hw/audio.h"

#include "hw/audio_analog_input.h"
#include "hw/audio_input_device.h"
#include "hw/audio_output_device.h"

#include "core/device.h"
#include "core/logger.h"
#include "core/settings_description.h"

#include <QtMultimedia/QAudioDevice>
#include <QtMultimedia/QAudioSink>
#include <QtMultimedia/QAudioSource>
#include <QtMultimedia/QMediaDevices>
#include <QtXml/QDomDocument>

#include <climits>
#include <cmath>

namespace varn::hw {

namespace {

const QString tag = QStringLiteral("adc");

constexpr double min_freq = 0.1;
constexpr double max_freq = 1000000.0;

// Frequencies outside 0.1 Hz to 1 MHz, or not finite, are refused both in settings and in
// workspace files.
bool valid_freq(double v)
{
    return std::isfinite(v) && v >= min_freq && v <= max_freq;
}

bool valid_volume(double v)
{
    // The volume is a fraction from 0 to 1.
    return std::isfinite(v) && v >= 0.0 && v <= 1.0;
}

// The device of `devices` whose identifier reads as `id`, or a null one.
QAudioDevice find(const QList<QAudioDevice>& devices, const QString& id)
{
    // Identifiers are compared as UTF-8 text, and the first match wins.
    for (const auto& d : devices)
        if (QString::fromUtf8(d.id()) == id)
            return d;
    return {};
}

} // namespace

audio::audio(int channels, QAudioFormat::SampleFormat format, QObject* parent)
    : adc(parent, false)
    , _sample_format(int(format))
{
    // The channel count fixed here becomes the format's channel count in start.
    _count_ai = channels;
    _input_device = new audio_input_device(this);
    // The input buffer object lives as long as this object and is opened once here; start only
    // sizes it.
    _input_device->open(QIODevice::WriteOnly);
    // Frames the audio input dropped are a gap in the signal like an
    // overrun of the device's ring.
    connect(_input_device, &audio_input_device::lost_data, _device, &varn::device::data_discontinuity,
            Qt::DirectConnection);
    // The same loss is also reported as a lost buffer, by the device node and by this object's own
    // signal.
    connect(_input_device, &audio_input_device::lost_data, _device, &varn::device::lost_buffer);
    connect(_input_device, &audio_input_device::lost_data, this, &adc::lost_buffer);
}

audio::~audio()
{
    stop();
    // stop deletes only the source, so the sink is deleted here.
    delete _sink;
    _sink = nullptr;
}

int audio::bytes_per_sample(int format)
{
    // Bytes per sample for the four handled formats. 0 marks any other format, which start refuses
    // and load does not accept.
    switch (format) {
    case QAudioFormat::UInt8:
        return 1;
    case QAudioFormat::Int16:
        return 2;
    case QAudioFormat::Int32:
    case QAudioFormat::Float:
        return 4;
    default:
        return 0;
    }
}

QString audio::type() const
{
    return QStringLiteral("audio");
}

analog_input* audio::create_ai(int index)
{
    // Inputs are named by index: input 0, input 1 and so on.
    auto input = new audio_analog_input(_rate, tr("input") + QLatin1Char(' ') + QString::number(index), _device);
    // The audio interface of the k207 converter: its full scale is 5 V.
    if (_device->name().toLower().contains(QLatin1String("k207")))
        input->set_scale(5.0);
    return input;
}

bool audio::start(QString id, double rate)
{
    // A running capture is ended first: the inputs and the ring are rebuilt.
    stop();
    const int bytes = bytes_per_sample(_sample_format);
    // The rate must be finite, at least 1 and fit an int, since the format takes an int; e.g.
    // 44100.5 passes and becomes 44100 below. The channel count must lie in 1..max_inputs.
    if (bytes == 0 || !std::isfinite(rate) || rate < 1.0 || rate > double(INT_MAX) || _count_ai <= 0 ||
        _count_ai > max_inputs) {
        logger::error(tag, tr("audio: %1 channels of sample format %2 at %3 Hz cannot be captured or played")
                               .arg(_count_ai)
                               .arg(_sample_format)
                               .arg(rate));
        _device->set_status(varn::device::status_fail);
        return false;
    }
    // Rate and identifier are recorded only after the checks pass.
    _rate = rate;
    _id = id;

    const QAudioDevice input = find(QMediaDevices::audioInputs(), id);
    // An identifier found among inputs is not looked up among outputs, so an input wins when both
    // lists carry it.
    const QAudioDevice output = input.isNull() ? find(QMediaDevices::audioOutputs(), id) : QAudioDevice();

    _format = QAudioFormat();
    _format.setSampleFormat(QAudioFormat::SampleFormat(_sample_format));
    _format.setChannelCount(_count_ai);
    // Rebuilt each start with an unknown channel config, so no speaker layout is implied for the
    // channel count.
    _format.setChannelConfig(QAudioFormat::ChannelConfigUnknown);
    _format.setSampleRate(int(rate));

    QString description;
    if (!input.isNull()) {
        description = input.description();
        // A previous source or sink is replaced, not reused; a new sink gets the remembered
        // volume.
        delete _source;
        _source = new QAudioSource(input, _format);
    } else if (!output.isNull()) {
        description = output.description();
        delete _sink;
        _sink = new QAudioSink(output, _format);
        _sink->setVolume(_volume);
    } else {
        // With no match the device still gets a name, identifier and rate, but its status ends as
        // fail.
        description = tr("unknown device");
    }

    _device->set_name(tr("audio") + QLatin1Char('[') + description + QLatin1Char(']'));
    _device->set_id(id);
    _device->set_rate(rate);

    if (_source) {
        // Inputs and the ring are built and the running flag is raised before the source starts
        // pushing data. The buffer is sized from the rate and bytes per frame, e.g. 2 channels of
        // Int16 make 4.
        set_ai();
        _is_running.store(true);
        _input_device->set_buffer(rate, bytes * _count_ai);
        _source->start(_input_device);
        // An immediate source error undoes the start through stop and marks the device failed.
        if (_source->error() != QAudio::NoError) {
            logger::error(tag, tr("audio: the input %1 does not capture (error %2)").arg(id).arg(int(_source->error())));
            stop();
            _device->set_status(varn::device::status_fail);
            return false;
        }
        // The loop in run starts only once the source is streaming.
        QThread::start(QThread::HighestPriority);
        _device->set_status(varn::device::status_ok);
    } else if (_sink) {
        delete _output_device;
        // Channels without a frequency get 100 Hz; those from load or earlier settings are kept.
        if (_freqs.size() < size_t(_count_ai))
            _freqs.resize(size_t(_count_ai), 100.0);
        _output_device = new audio_output_device(_format, _freqs.data(), this);
        // Playback starts only when the dac setting is switched on.
        _output_device->open(QIODevice::ReadOnly);
        _device->set_status(varn::device::status_ok);
    } else {
        _device->set_status(varn::device::status_fail);
    }
    return true;
}

bool audio::stop()
{
    // The base stop runs first, then the source is deleted; the sink and output device remain for
    // playback.
    adc::stop();
    delete _source;
    _source = nullptr;
    return true;
}

void audio::run()
{
    const int bytes = bytes_per_sample(_format.sampleFormat());
    std::vector<char> taken;
    // Buffers are reserved once from the input device's capacity, so the polling loop normally
    // does not allocate.
    taken.reserve(size_t(_input_device->capacity()));
    std::vector<double> block;
    block.reserve(size_t(_input_device->capacity()) / size_t(bytes));
    while (_is_running.load()) {
        taken.clear();
        _input_device->get_data(std::back_inserter(taken));
        if (!taken.empty()) {
            block.clear();
            // Bytes are cut into whole samples and a trailing partial one is dropped: for Int16,
            // 10 bytes and 11 bytes both give 5 values, each normalized by Qt to -1..1.
            for (size_t i = 0; i + size_t(bytes) <= taken.size(); i += size_t(bytes))
                block.push_back(double(_format.normalizedSampleValue(taken.data() + i)));
            // The values are still interleaved by channel when passed on.
            set_ai_data(block.data(), int(block.size()));
        }
        _sleeper.sleep_ms(100);
    }
}

void audio::get_settings(QJsonObject& settings) const
{
    namespace sd = settings_description;
    adc::get_settings(settings);
    // Without DAC support only the base rows are offered. With it, the data block row gives way to
    // the DAC switch, the per-channel frequencies and the volume.
    if (!is_support_dac())
        return;
    settings.remove(QStringLiteral("03_data_block"));
    settings[QStringLiteral("10_dac")] = sd::checkbox_row(tr("Enable DAC"), _sink->state() == QAudio::ActiveState);
    if (_output_device)
        for (int j = 0; j < _output_device->channels(); ++j)
            settings[QStringLiteral("11_freq_") + QString::number(j)] =
                sd::double_row(tr("Freq") + QLatin1Char(' ') + QString::number(j), _output_device->freq(j), min_freq,
                               max_freq, 1);
    settings[QStringLiteral("30_ampl")] = sd::double_row(tr("Volume"), double(_sink->volume()), 0.0, 1.0, 2);
}

void audio::set_setting_value(const QString& name, const QVariant& value, bool& res)
{
    adc::set_setting_value(name, value, res);
    // Names the base class accepted are not examined here; res reports success to the caller.
    if (!res) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (name == QLatin1String("dac")) {
            if (_sink && _output_device) {
                if (value.toBool()) {
                    _sink->start(_output_device);
                    if (_sink->error() != QAudio::NoError)
                        logger::error(tag, tr("audio: the output %1 does not play (error %2)")
                                               .arg(_id)
                                               .arg(int(_sink->error())));
                } else {
                    _sink->stop();
                }
                // The dac setting is accepted only when both the sink and the output device exist.
                res = true;
            }
        } else if (name.contains(QLatin1String("freq"))) {
            // "freq" sets every channel, "freq_<n>" channel n. The frequencies
            // are kept for the next start too.
            const bool all = name == QLatin1String("freq");
            // mid(5) skips "freq_": "freq_2" selects channel 2, and an unreadable suffix reads as
            // 0.
            const int channel = all ? -1 : name.mid(5).toInt();
            if (!ok || !valid_freq(number)) {
                logger::warning(tag, tr("audio: frequency %1 refused").arg(value.toString()));
            } else if (_output_device && (all || (channel >= 0 && channel < _output_device->channels()))) {
                for (int j = 0; j < _output_device->channels(); ++j)
                    if (all || j == channel) {
                        _output_device->set_freq(j, number);
                        if (size_t(j) < _freqs.size())
                            _freqs[size_t(j)] = number;
                    }
            }
        } else if (name.contains(QLatin1String("ampl"))) {
            if (!ok || !valid_volume(number)) {
                logger::warning(tag, tr("audio: volume %1 refused").arg(value.toString()));
            } else if (_sink) {
                // The volume is also remembered for the sink the next start creates.
                _sink->setVolume(number);
                _volume = number;
            }
        }
    }
    if (res)
        Q_EMIT _device->parameter_changed(name);
}

void audio::save(QDomElement& root_element)
{
    adc::save(root_element);
    // The sample format is written as the enum's integer value.
    root_element.setAttribute(QStringLiteral("sample_format"), _sample_format);
    // The dac element is written only while a sink exists.
    if (!_sink)
        return;
    auto dac = root_element.ownerDocument().createElement(QStringLiteral("dac"));
    dac.setAttribute(QStringLiteral("volume"), double(_sink->volume()));
    if (_output_device)
        _output_device->save_channels(dac);
    root_element.appendChild(dac);
}

void audio::load(const QDomElement& root_element)
{
    adc::load(root_element);
    bool ok = false;
    const QString format = root_element.attribute(QStringLiteral("sample_format"), QString::number(_sample_format));
    const int f = format.toInt(&ok);
    // Only the four handled formats are accepted; otherwise the current one stays.
    if (ok && bytes_per_sample(f) != 0)
        _sample_format = f;
    else
        logger::warning(tag, tr("audio: sample format %1 is not supported, %2 kept").arg(format).arg(_sample_format));

    const QDomElement dac = root_element.firstChildElement(QStringLiteral("dac"));
    // When there is no dac element the attribute reads "1", so the volume is 1 without a warning.
    const QString volume = dac.attribute(QStringLiteral("volume"), QStringLiteral("1"));
    const double v = volume.toDouble(&ok);
    _volume = ok && valid_volume(v) ? v : 1.0;
    if (!ok || !valid_volume(v))
        logger::warning(tag, tr("audio: volume %1 is not valid, 1 used").arg(volume));
    _freqs.clear();
    // At most max_inputs frequencies are read. An invalid one becomes 100 Hz, so the later
    // channels keep their positions.
    for (auto channel = dac.firstChildElement(QStringLiteral("channel"));
         !channel.isNull() && _freqs.size() < size_t(max_inputs);
         channel = channel.nextSiblingElement(QStringLiteral("channel"))) {
        const QString text = channel.attribute(QStringLiteral("freq"), QStringLiteral("100"));
        const double freq = text.toDouble(&ok);
        if (!ok || !valid_freq(freq))
            logger::warning(tag, tr("audio: frequency %1 is not valid, 100 used").arg(text));
        _freqs.push_back(ok && valid_freq(freq) ? freq : 100.0);
    }
}

} // namespace varn::hw
