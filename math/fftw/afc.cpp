/*
 * Forms the amplitude-frequency characteristic from two amplitude-spectrum engines, built over the
 * sources in both orders; update() combines their paired results line by line.
 */
#include "math/fftw/afc.h"

#include "math/fftw/ausp.h"
#include "math/fftw/make_engine.h"

#include <algorithm>

namespace varn::math::fftw {

afc::afc(varn::analog_data* source0, varn::analog_data* source1, QJsonObject config)
    : dbl(source0, source1, config, make_engine<ausp>(source0, source1), make_engine<ausp>(source1, source0))
{
}

afc::afc()
    : dbl(new ausp, new ausp, QJsonObject())
{
}

afc::~afc()
{
    detach();
}

void afc::update()
{
    const auto& x = paired(0).result;
    const auto& y = paired(1).result;
    auto e = qobject_cast<ausp*>(fft0());
    const bool db = e && e->view() == ausp::db;
    // Sized by x, so lines past the shorter of the two spectra stay zero.
    assign(x.size(), 0.0);
    const size_t n = std::min(x.size(), y.size());
    for (size_t k = 0; k < n; ++k)
        (*this)[k] = db ? x[k] - y[k] : x[k] / y[k];
}

} // namespace varn::math::fftw
