#pragma once

#include "math/fftw/dbl.h"

#include <deque>
#include <vector>

namespace varn::math::fftw {

// Mean magnitude of the cross spectrum over the last avg pairs:
// |X·conj(Y)| / n² per line, n the result length.
class VARN_MATH_EXPORT cross : public dbl
{
    Q_OBJECT

public:
    cross(varn::analog_data* source0, varn::analog_data* source1, QJsonObject config);
    cross();
    ~cross() override;

protected:
    void init() override;
    void update() override;
    int frame_parts() const override { return spectrum_part; }

private:
    std::deque<std::vector<double>> _xy;
};

} // namespace varn::math::fftw
