#pragma once

#include "hw/recorder.h"

namespace varn::hw {

// Writes WAVE files of float32 samples: a RIFF head with a JUNK chunk of
// this system's metadata (creation time, first frame, recording id, a step
// of 1 and the exact rate of the samples as a double), a ds64 chunk with the
// 64-bit sizes, an IEEE-float fmt chunk and an open-ended data chunk. The
// sizes in ds64 are brought up to date every second of one channel's values
// and when the file is finished, so the file is readable at every moment.
class VARN_HW_EXPORT recorder_wav : public recorder
{
public:
    // Payload of the JUNK chunk, and the size of the head in front of the
    // samples.
    static constexpr quint32 junk_size = 44;
    static constexpr qint64 head_size = 88 + junk_size;

    recorder_wav(const std::vector<varn::analog_data*>& channels, double prehistory_seconds, QObject* parent = nullptr);
    ~recorder_wav() override;

    // Stamps the open file with another creation time.
    bool set_creation_time(const QDateTime& time) override;

protected:
    void write(double value) override;
    void write_values(const double* values, size_t count) override;
    void write_header() override;
    void finish_writing(bool finish) override;
    void wirte_sizes();

private:
    uint64_t _values_written = 0;
    qint64 _ds64_pos = 0;
    uint64_t _sizes_period = 1;
};

} // namespace varn::hw
