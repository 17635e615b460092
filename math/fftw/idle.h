#pragma once

#include "math/fftw/sngl.h"

namespace varn::math::fftw {

// An engine that frames its source without transforming: its frames (the
// last one through get_buffer) serve the two-channel kinds that work on time
// signals.
class VARN_MATH_EXPORT idle : public sngl
{
    Q_OBJECT

public:
    idle(varn::analog_data* source, QJsonObject config);
    ~idle() override;

protected:
    void update() override {}
    void preprocess() override {}
    void do_fft() override {}
};

} // namespace varn::math::fftw
