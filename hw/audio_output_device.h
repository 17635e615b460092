#pragma once

#include "hw/hw_export.h"

#include <QtCore/QIODevice>
#include <QtMultimedia/QAudioFormat>

#include <atomic>
#include <cstdint>
#include <memory>

class QDomElement;

namespace varn::hw {

// Endless read-only source of one sine per channel for an audio output in
// pull mode. All channels share one frame counter, so their phases stay
// locked; each starts at phase 0 when the device is created.
//
// The output reads on Qt Multimedia's side while the owner changes the
// frequencies: they are atomic, and a change shows from the next frame.
class VARN_HW_EXPORT audio_output_device : public QIODevice
{
    Q_OBJECT

public:
    audio_output_device(QAudioFormat format, const double* freqs, QObject* parent = nullptr);
    ~audio_output_device() override;

    int channels() const { return _channels; }
    double freq(int channel) const;
    // False for a channel the output does not have or a frequency that is
    // not a positive number.
    bool set_freq(int channel, double value);

    qint64 size() const override;
    bool atEnd() const override { return false; }

    // One element "channel" with the attribute "freq" per channel, below
    // `dac`.
    virtual void save_channels(QDomElement& dac);

protected:
    qint64 readData(char* data, qint64 max_size) override;
    qint64 writeData(const char* data, qint64 len) override;

private:
    QAudioFormat _format;
    double _dt = 0.0;
    uint64_t _frame = 0;
    int _channels = 0;
    std::unique_ptr<std::atomic<double>[]> _freqs;
};

} // namespace varn::hw
