#pragma once

#include "math/fftw/dbl.h"

#include <complex>
#include <deque>
#include <vector>

namespace varn::math::fftw {

// Magnitude-squared coherence over the last avg spectrum pairs:
// |ΣX·conj(Y)|² / (Σ|X|² · Σ|Y|²) per line.
class VARN_MATH_EXPORT coh : public dbl
{
    Q_OBJECT

public:
    coh(varn::analog_data* source0, varn::analog_data* source1, QJsonObject config);
    coh();
    ~coh() override;

protected:
    void init() override;
    void update() override;
    int frame_parts() const override { return spectrum_part; }

private:
    std::deque<std::vector<double>> _xx;
    std::deque<std::vector<double>> _yy;
    std::deque<std::vector<std::complex<double>>> _xy;
};

} // namespace varn::math::fftw
