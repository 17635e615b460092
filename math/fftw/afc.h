#pragma once

#include "math/fftw/dbl.h"

namespace varn::math::fftw {

// Amplitude-frequency characteristic: per line the ratio of the two
// amplitude spectra, or their difference when the first engine shows dB.
class VARN_MATH_EXPORT afc : public dbl
{
    Q_OBJECT

public:
    afc(varn::analog_data* source0, varn::analog_data* source1, QJsonObject config);
    afc();
    ~afc() override;

protected:
    void update() override;
    int frame_parts() const override { return result_part; }
};

} // namespace varn::math::fftw
