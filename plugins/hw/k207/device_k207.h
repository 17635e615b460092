#pragma once

#include "hw/adc.h"

#include <QtMultimedia/QAudio>
#include <QtMultimedia/QAudioFormat>

class QAudioSource;
class QTimer;

namespace varn::hw {
class audio_input_device;
}

// The ADC that the system sees as an audio input whose description names a
// k207. It captures every channel the input offers as 32-bit floats; every
// 100 ms the acquisition thread hands the whole frames collected so far to
// the channels. While no such input exists, or after the input went idle,
// the device looks for it again every 100 ms until it is back or stopped.
class device_k207 : public varn::hw::adc
{
    Q_OBJECT

public:
    explicit device_k207(QObject* parent);
    ~device_k207() override;

public Q_SLOTS:
    bool start(QString id, double rate) override;
    bool stop() override;
    QString type() const override;
    void set_state(QAudio::State state);
    void reconnect_device();

protected:
    void run() override;
    varn::hw::analog_input* create_ai(int index) override;

private:
    // Stops the open input and lets it go once control is back in the
    // event loop: it may be the one whose signal is being delivered.
    void release_source();

    QAudioFormat::SampleFormat _sample_format = QAudioFormat::Float;
    QAudioSource* _source = nullptr;
    QAudioFormat _format;
    varn::hw::audio_input_device* _sink = nullptr;
    QTimer* _reconnect_timer = nullptr;
};
