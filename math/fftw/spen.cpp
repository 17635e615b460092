#include "math/fftw/spen.h"

#include "math/fftw/plan.h"

#include <algorithm>

namespace varn::math::fftw {

spen::spen(varn::analog_data* source, QJsonObject config)
    : ausp(source, config)
    , _backward(std::make_unique<plan>())
{
}

spen::spen()
    : _backward(std::make_unique<plan>())
{
}

spen::~spen()
{
    detach();
}

void spen::preprocess()
{
    const size_t n = frame_length();
    const size_t lines = n / 2;
    // Sized here, under the output mutex, so that no transform ever sees a
    // work vector of another layout.
    if (_work.size() != n)
        _work.assign(n, {});
    // The spectrum of the analytic signal over n: positive frequencies
    // doubled, zero and Nyquist lines single, negative ones zero.
    const double scale = 2.0 / double(n);
    for (size_t i = 0; i <= lines && i < n; ++i)
        _work[i] = _out[i] * scale;
    std::fill(_work.begin() + std::ptrdiff_t(std::min(lines + 1, n)), _work.end(), std::complex<double>());
    _work[0] *= 0.5;
    if (lines < n)
        _work[lines] *= 0.5;
    _backward->c2c_backward(n, _work.data(), _out);
    auto& input = transform_input();
    for (size_t i = 0; i < n; ++i)
        input[i] = std::abs(_out[i]);
    forward();
}

} // namespace varn::math::fftw
