/*
 * Turns the engine's stored complex spectra into a one-sided power spectrum averaged over every
 * spectrum kept, recomputed each time the engine calls update() after a transform.
 */
#include "math/fftw/psd.h"

#include <algorithm>

namespace varn::math::fftw {

psd::psd(varn::analog_data* source, QJsonObject config)
    : ausp(source, config)
{
}

psd::psd() = default;

psd::~psd()
{
    detach();
}

void psd::update()
{
    std::fill(begin(), end(), 0.0);
    const auto& stored = spectra();
    const size_t n = frame_length();
    const size_t lines = n / 2;
    if (!stored.empty() && n > 0) {
        for (const auto& x : stored) {
            const size_t m = std::min(size(), x.size());
            for (size_t k = 0; k < m; ++k)
                (*this)[k] += x[k].real() * x[k].real() + x[k].imag() * x[k].imag();
        }
        // Scales by 2 / N and averages over the stored spectra; N = 8 with 2 spectra gives 1 / 4 /
        // 2 = 0.125 per summed square.
        const double scale = 1.0 / (double(n) * 0.5) / double(stored.size());
        for (auto& v : *this)
            v *= scale;
        if (!empty())
            front() *= 0.5;
        if (size() > lines)
            (*this)[lines] *= 0.5;
    }
    apply_view(true);
}

} // namespace varn::math::fftw
