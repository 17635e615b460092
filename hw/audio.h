#pragma once

#include "hw/adc.h"

#include <QtMultimedia/QAudioFormat>

#include <vector>

class QAudioSink;
class QAudioSource;

namespace varn::hw {

class audio_input_device;
class audio_output_device;

// The computer's sound card as a device (type "audio"). Started on an audio
// input it delivers the input's channels as values of -1..1; started on an
// audio output it is a signal source instead, one sine per channel with a
// common volume, played while the "dac" setting is on.
class VARN_HW_EXPORT audio : public adc
{
    Q_OBJECT

public:
    audio(int channels, QAudioFormat::SampleFormat format, QObject* parent = nullptr);
    ~audio() override;

    bool is_support_dac() const override { return _sink != nullptr; }
    // 1, 2 or 4 for the formats the sound card handles, 0 for others.
    static int bytes_per_sample(int format);

    audio_input_device* input_device() const { return _input_device; }
    audio_output_device* output_device() const { return _output_device; }

public Q_SLOTS:
    bool start(QString id, double rate) override;
    bool stop() override;
    QString type() const override;
    void get_settings(QJsonObject& settings) const override;
    void set_setting_value(const QString& name, const QVariant& value, bool& res) override;
    void save(QDomElement& root_element) override;
    void load(const QDomElement& root_element) override;

protected:
    void run() override;
    analog_input* create_ai(int index) override;

private:
    int _sample_format;
    double _volume = 1.0;
    std::vector<double> _freqs;
    QAudioSource* _source = nullptr;
    QAudioSink* _sink = nullptr;
    QAudioFormat _format;
    audio_input_device* _input_device = nullptr;
    audio_output_device* _output_device = nullptr;
};

} // namespace varn::hw
