/*
 * Averages the cross spectrum over pairs of frames. Each pair of spectra gives one vector of
 * |X·conj(Y)|/n² per line. A queue keeps the last avg of these vectors, and every pair rebuilds
 * the result as their mean.
 */
#include "math/fftw/cross.h"

#include "math/fftw/sngl.h"

#include <algorithm>

namespace varn::math::fftw {

cross::cross(varn::analog_data* source0, varn::analog_data* source1, QJsonObject config)
    : dbl(source0, source1, config)
{
}

cross::cross()
    : dbl(new sngl, new sngl, QJsonObject())
{
}

cross::~cross()
{
    detach();
}

void cross::init()
{
    dbl::init();
    // Pairs of another layout have other lines.
    _xy.clear();
}

void cross::update()
{
    const auto& x = paired(0).spectrum;
    const auto& y = paired(1).spectrum;
    auto e = fft0();
    const size_t n = e ? e->size() : 0;
    // The result is zeroed on every pair, so a pair that has a missing spectrum leaves all zeros.
    assign(n, 0.0);
    if (x.empty() || y.empty())
        return;
    // Lines beyond the shorter spectrum stay zero in this pair's vector.
    const size_t lines = std::min({n, x.size(), y.size()});
    std::vector<double> xy(n, 0.0);
    for (size_t k = 0; k < lines; ++k)
        xy[k] = std::abs(x[k] * std::conj(y[k])) / double(n) / double(n);
    _xy.push_back(std::move(xy));
    // avg 0 or below keeps one vector. Until avg pairs have arrived, the mean divides by the
    // vectors present: with avg 4 and two pairs, each counts one half.
    const size_t a = size_t(std::max(avg(), 1));
    while (_xy.size() > a)
        _xy.pop_front();
    for (const auto& v : _xy)
        for (size_t k = 0; k < std::min(n, v.size()); ++k)
            (*this)[k] += v[k] / double(_xy.size());
}

} // namespace varn::math::fftw
