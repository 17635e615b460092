#pragma once

#include "hw/recorder.h"

#include <QtXml/QDomDocument>

namespace varn::hw {

// Writes vrec files: a length-prefixed XML head "vrec_header" describing the
// device and its inputs, in Windows-1251 as it declares, then the frames as
// interleaved little-endian float32. Every fragment is a complete file with
// its own head.
class VARN_HW_EXPORT recorder_vrec : public recorder
{
public:
    recorder_vrec(const std::vector<varn::analog_data*>& channels, double prehistory_seconds,
                  QObject* parent = nullptr);
    ~recorder_vrec() override;

protected:
    void write_header() override;
    void write_values(const double* values, size_t count) override;

private:
    QDomDocument _header;
};

} // namespace varn::hw
