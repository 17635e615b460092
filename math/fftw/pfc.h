#pragma once

#include "math/fftw/dbl.h"

namespace varn::math::fftw {

// Phase-frequency characteristic: per line the difference of the two phase
// spectra, wrapped into the first engine's range.
class VARN_MATH_EXPORT pfc : public dbl
{
    Q_OBJECT

public:
    pfc(varn::analog_data* source0, varn::analog_data* source1, QJsonObject config);
    pfc();
    ~pfc() override;

protected:
    void update() override;
    int frame_parts() const override { return result_part; }
};

} // namespace varn::math::fftw
