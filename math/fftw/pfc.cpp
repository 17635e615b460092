/*
 * Phase-frequency kind on two phase engines: update() subtracts engine 1's phase from engine 0's
 * per line, reading only each frame's result.
 */
#include "math/fftw/pfc.h"

#include "math/fftw/make_engine.h"
#include "math/fftw/phase.h"

#include <algorithm>
#include <numbers>

namespace varn::math::fftw {

pfc::pfc(varn::analog_data* source0, varn::analog_data* source1, QJsonObject config)
    : dbl(source0, source1, config, make_engine<phase>(source0, source1), make_engine<phase>(source1, source0))
{
}

pfc::pfc()
    : dbl(new phase, new phase, QJsonObject())
{
}

pfc::~pfc()
{
    detach();
}

void pfc::update()
{
    const auto& x = paired(0).result;
    const auto& y = paired(1).result;
    auto e = qobject_cast<phase*>(fft0());
    // The view and range of engine 0 govern. A first engine that is not a phase engine gives
    // radians and zero_based.
    const double period = e && e->view() == phase::deg ? 360.0 : 2.0 * std::numbers::pi;
    const int range = e ? e->range() : phase::zero_based;
    // The result follows x's length; lines that y lacks stay zero.
    assign(x.size(), 0.0);
    const size_t n = std::min(x.size(), y.size());
    for (size_t k = 0; k < n; ++k) {
        double r = x[k] - y[k];
        // In degrees with range positive, x 10 and y 350 give r −340, wrapped to 20. zero_based
        // leaves r as it is.
        if (r < 0.0 && range == phase::positive)
            r += period;
        else if (r >= 0.0 && range == phase::negative)
            r -= period;
        (*this)[k] = r;
    }
}

} // namespace varn::math::fftw
