#pragma once

#include "hw/recorder.h"

#include <QtCore/QByteArray>

namespace varn::hw {

// Writes the Universal File Format: one units dataset 164, then per channel
// a function dataset 58 of evenly spaced single-precision time data. Every
// dataset is laid out whole when the file is opened, with `samples` zero
// placeholders per channel; the values then overwrite the placeholders in
// place, so the file never changes its size while recording.
class VARN_HW_EXPORT recorder_unv : public recorder
{
    Q_OBJECT

public:
    recorder_unv(const std::vector<varn::analog_data*>& channels, size_t samples, QObject* parent = nullptr);
    ~recorder_unv() override;

protected:
    void write_header() override;
    void write(double value) override;
    void finish_writing(bool finish) override;

private:
    uint64_t write_header_164();
    uint64_t write_header_58(int channel);
    // Writes to the file; false, and the recording ends, when it refuses.
    bool put(const QByteArray& bytes);
    // Writes channel c's buffer at its data position and empties it.
    void write_buffer(size_t c);

    uint64_t _samples_per_channel = 0;
    std::vector<uint64_t> _data_positions;
    std::vector<QByteArray> _buffers;
    uint64_t _values_written = 0;
    bool _overflow_logged = false;
};

} // namespace varn::hw
