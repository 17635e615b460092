#include "elliptic_functions.h"

#include <cmath>
#include <numbers>

namespace iir::detail {

landen::landen(double k, double kc)
    : _k(k)
{
    // k_n = (k_{n-1} / (1 + k'_{n-1}))^2 and k'_n = 2 sqrt(k'_{n-1}) / (1 + k'_{n-1});
    // the moduli fall quadratically, so a handful of steps reach zero.
    while (k > 1e-20 && _v.size() < 32) {
        const double kn = (k / (1.0 + kc)) * (k / (1.0 + kc));
        kc = 2.0 * std::sqrt(kc) / (1.0 + kc);
        k = kn;
        _v.push_back(k);
    }
}

double landen::quarter_period() const
{
    double K = std::numbers::pi / 2.0;
    for (double v : _v)
        K *= 1.0 + v;
    return K;
}

cplx landen::ascend(cplx w) const
{
    for (auto it = _v.rbegin(); it != _v.rend(); ++it)
        w = (1.0 + *it) * w / (1.0 + *it * w * w);
    return w;
}

cplx landen::cd(cplx u) const
{
    return ascend(std::cos(u * (std::numbers::pi / 2.0)));
}

cplx landen::sn(cplx u) const
{
    return ascend(std::sin(u * (std::numbers::pi / 2.0)));
}

cplx landen::asn(cplx w) const
{
    // Descend the modulus to zero, where sn is the sine.
    double prev = _k;
    for (double v : _v) {
        w = w / (1.0 + std::sqrt(1.0 - w * w * (prev * prev))) * (2.0 / (1.0 + v));
        prev = v;
    }
    return std::asin(w) * (2.0 / std::numbers::pi);
}

} // namespace iir::detail
