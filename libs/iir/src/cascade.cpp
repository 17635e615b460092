#include "iir/cascade.h"

#include <cmath>
#include <numbers>

namespace iir {

cascade::cascade(const std::vector<biquad>& sections)
{
    _stages.reserve(sections.size());
    for (const auto& c : sections)
        _stages.push_back(stage{c});
}

std::vector<biquad> cascade::sections() const
{
    std::vector<biquad> result;
    result.reserve(_stages.size());
    for (const auto& s : _stages)
        result.push_back(s.c);
    return result;
}

void cascade::reset()
{
    for (auto& s : _stages)
        s.s1 = s.s2 = 0.0;
}

void cascade::process(std::size_t n, double* x)
{
    // Sample by sample through every section: the out-of-order core then
    // overlaps one sample's later sections with the next sample's earlier
    // ones, which beats both a section at a time over the block and a few
    // sections at a time held in registers.
    for (std::size_t i = 0; i < n; ++i)
        x[i] = process(x[i]);
    // A state that has decayed below any physical signal would soon be
    // subnormal and slow every later sample down a hundredfold.
    for (auto& s : _stages) {
        if (std::abs(s.s1) < 1e-200)
            s.s1 = 0.0;
        if (std::abs(s.s2) < 1e-200)
            s.s2 = 0.0;
    }
}

namespace {

using cplx = std::complex<double>;

// What a quadratic in w = exp(-j theta) needs of theta, worked out once per
// frequency and shared by every section: the expansion point w0 (+1 or -1,
// the nearer to w), w - w0 from a sine or cosine of theta / 2, and w + w0.
struct unit_point
{
    explicit unit_point(double theta)
    {
        const cplx half = std::polar(1.0, -theta / 2.0);
        const cplx w = half * half;
        near_one = std::cos(theta) >= 0.0;
        if (near_one) {
            offset = cplx(0.0, -2.0 * std::sin(theta / 2.0)) * half; // w - 1
            w_plus_w0 = w + 1.0;
        } else {
            offset = 2.0 * std::cos(theta / 2.0) * half; // w + 1
            w_plus_w0 = w - 1.0;
        }
    }

    bool near_one;
    cplx offset;
    cplx w_plus_w0;
};

// c0 + c1 w + c2 w^2 expanded around w0 = +1 or -1:
// (c0 + c1 w0 + c2) + (w - w0) (c1 + c2 (w + w0)). The constant term is
// exact for coefficients near a double root at w0, and w - w0 comes from a
// sine, so the small values near that root keep their relative precision.
cplx quadratic(double c0, double c1, double c2, const unit_point& p)
{
    const double constant = p.near_one ? c0 + c1 + c2 : c0 - c1 + c2;
    return constant + p.offset * (c1 + c2 * p.w_plus_w0);
}

} // namespace

std::complex<double> cascade::response(double f) const
{
    const unit_point p(2.0 * std::numbers::pi * f);
    cplx h = 1.0;
    for (const auto& s : _stages)
        h *= quadratic(s.c.b0, s.c.b1, s.c.b2, p) / quadratic(1.0, s.c.a1, s.c.a2, p);
    return h;
}

std::vector<std::complex<double>> cascade::poles() const
{
    std::vector<std::complex<double>> result;
    for (const auto& s : _stages) {
        const double a1 = s.c.a1, a2 = s.c.a2;
        if (a2 == 0.0) {
            if (a1 != 0.0)
                result.emplace_back(-a1, 0.0);
            continue;
        }
        // z^2 + a1 z + a2 = 0, the larger root first without cancellation.
        const std::complex<double> disc = std::sqrt(std::complex<double>(a1 * a1 - 4.0 * a2, 0.0));
        const std::complex<double> q = -0.5 * (a1 + (a1 >= 0.0 ? disc : -disc));
        result.push_back(q);
        result.push_back(a2 / q);
    }
    return result;
}

bool cascade::is_stable() const
{
    for (const auto& s : _stages) {
        const auto& c = s.c;
        if (!std::isfinite(c.b0) || !std::isfinite(c.b1) || !std::isfinite(c.b2) || !std::isfinite(c.a1)
            || !std::isfinite(c.a2))
            return false;
        if (!(std::abs(c.a2) < 1.0) || !(std::abs(c.a1) < 1.0 + c.a2))
            return false;
    }
    // A pole within rounding of the circle is inside only on paper: it rings
    // for ever and its radius reads as 1.
    for (const auto& p : poles())
        if (!(std::abs(p) < 1.0))
            return false;
    return true;
}

} // namespace iir
