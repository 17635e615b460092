#pragma once

#include "hw/recorder.h"

#include <QtCore/QByteArray>

namespace varn::hw {

// Writes ";"-separated text: a header "time;" with the channels' names, then
// one row per frame, its time first. Each fragment gets the header again and
// its rows continue the time column.
class VARN_HW_EXPORT recorder_csv : public recorder
{
    Q_OBJECT

public:
    recorder_csv(const std::vector<varn::analog_data*>& channels, QObject* parent = nullptr);
    ~recorder_csv() override;

protected:
    void write_header() override;
    void write(double value) override;
    void finish_writing(bool finish) override;

private:
    void flush_text();

    // Counts every value of this object's life, so that the time column runs
    // on across fragments; 64-bit, as a long export passes 2^31 values.
    uint64_t _values_written = 0;
    QByteArray _text;
};

} // namespace varn::hw
