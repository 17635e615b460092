/*
 * Estimates magnitude-squared coherence between two single-spectrum engines. Each update stores
 * the auto and cross products of the newest spectrum pair, keeps only the last avg of them (at
 * least one), and divides the squared magnitude of the summed cross term by the product of the
 * summed auto terms.
 */
#include "math/fftw/coh.h"

#include "math/fftw/sngl.h"

#include <algorithm>

namespace varn::math::fftw {

coh::coh(varn::analog_data* source0, varn::analog_data* source1, QJsonObject config)
    : dbl(source0, source1, config)
{
}

coh::coh()
    : dbl(new sngl, new sngl, QJsonObject())
{
}

coh::~coh()
{
    detach();
}

void coh::init()
{
    dbl::init();
    // A new geometry starts its average afresh, so the sums never mix spectra from the old one.
    _xx.clear();
    _yy.clear();
    _xy.clear();
}

void coh::update()
{
    const auto& x = paired(0).spectrum;
    const auto& y = paired(1).spectrum;
    auto e = fft0();
    assign(e ? e->size() : 0, 0.0);
    if (x.empty() || y.empty())
        return;
    const size_t n = std::min({size(), x.size(), y.size()});
    std::vector<double> xx(n), yy(n);
    std::vector<std::complex<double>> xy(n);
    for (size_t k = 0; k < n; ++k) {
        xx[k] = std::norm(x[k]);
        yy[k] = std::norm(y[k]);
        xy[k] = x[k] * std::conj(y[k]);
    }
    _xx.push_back(std::move(xx));
    _yy.push_back(std::move(yy));
    _xy.push_back(std::move(xy));
    const size_t a = size_t(std::max(avg(), 1));
    while (_xx.size() > a) {
        _xx.pop_front();
        _yy.pop_front();
        _xy.pop_front();
    }
    for (size_t k = 0; k < n; ++k) {
        std::complex<double> sxy;
        double sxx = 0.0, syy = 0.0;
        for (size_t i = 0; i < _xx.size(); ++i) {
            if (k >= _xx[i].size())
                continue;
            sxy += _xy[i][k];
            sxx += _xx[i][k];
            syy += _yy[i][k];
        }
        // The result lies between 0 and 1. With a single pair in the history, every line with
        // energy reads exactly 1, so only averaging makes the figure informative. Lines with no
        // energy read 0.
        const double d = sxx * syy;
        (*this)[k] = d > 0.0 ? std::norm(sxy) / d : 0.0;
    }
}

} // namespace varn::math::fftw
