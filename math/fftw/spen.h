#pragma once

#include "math/fftw/ausp.h"

namespace varn::math::fftw {

class plan;

// Envelope spectrum: the amplitude spectrum of the magnitude of each frame's
// analytic signal (the windowed frame's Hilbert envelope).
class VARN_MATH_EXPORT spen : public ausp
{
    Q_OBJECT

public:
    spen(varn::analog_data* source, QJsonObject config);
    spen();
    ~spen() override;

protected:
    void preprocess() override;

private:
    std::vector<std::complex<double>> _work;
    std::unique_ptr<plan> _backward;
};

} // namespace varn::math::fftw
