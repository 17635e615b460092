#pragma once

#include "math/fftw/ausp.h"

namespace varn::math::fftw {

// Power spectrum: the mean squared magnitude of the stored spectra per line.
class VARN_MATH_EXPORT psd : public ausp
{
    Q_OBJECT

public:
    psd(varn::analog_data* source, QJsonObject config);
    psd();
    ~psd() override;

protected:
    void update() override;
};

} // namespace varn::math::fftw
