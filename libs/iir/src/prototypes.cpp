#include "prototypes.h"

#include "elliptic_functions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace iir::detail {

namespace {

using std::numbers::pi;

constexpr double ln10 = std::numbers::ln10;

// 10^(db/10) - 1 without cancellation for small db.
double power_excess(double db)
{
    return std::expm1(db * ln10 / 10.0);
}

// Angles of the Butterworth-like pole pairs, measured from the imaginary
// axis: (2i - 1) pi / 2n for i = 1 .. n/2.
double pair_angle(int i, int order)
{
    return pi * (2.0 * i - 1.0) / (2.0 * order);
}

} // namespace

analog butterworth(int n)
{
    analog a;
    for (int i = 1; i <= n / 2; ++i) {
        const double t = pair_angle(i, n);
        a.poles.pairs.emplace_back(-std::sin(t), std::cos(t));
    }
    if (n % 2)
        a.poles.reals.push_back(-1.0);
    return a;
}

namespace {

// Chebyshev poles for a ripple factor eps: on an ellipse through
// -sinh(mu) and j cosh(mu), mu = asinh(1/eps) / n.
roots chebyshev_poles(int n, double eps)
{
    roots r;
    const double mu = std::asinh(1.0 / eps) / n;
    for (int i = 1; i <= n / 2; ++i) {
        const double t = pair_angle(i, n);
        r.pairs.emplace_back(-std::sinh(mu) * std::sin(t), std::cosh(mu) * std::cos(t));
    }
    if (n % 2)
        r.reals.push_back(-std::sinh(mu));
    return r;
}

} // namespace

analog chebyshev1(int n, double ripple_db)
{
    const double eps2 = power_excess(ripple_db);
    analog a;
    a.poles = chebyshev_poles(n, std::sqrt(eps2));
    a.gain = n % 2 ? 1.0 : 1.0 / std::sqrt(1.0 + eps2);
    return a;
}

analog chebyshev2(int n, double stop_db)
{
    // The stop-band edge at 1 rad/s: poles are the reciprocals of the
    // Chebyshev I poles for eps = 1 / sqrt(10^(stop/10) - 1), zeros lie at
    // j / cos of the pole angles.
    const roots q = chebyshev_poles(n, 1.0 / std::sqrt(power_excess(stop_db)));
    analog a;
    for (const cplx& p : q.pairs)
        a.poles.pairs.push_back(1.0 / std::conj(p));
    for (double p : q.reals)
        a.poles.reals.push_back(1.0 / p);
    for (int i = 1; i <= n / 2; ++i)
        a.zeros.pairs.emplace_back(0.0, 1.0 / std::cos(pair_angle(i, n)));
    return a;
}

namespace {

struct elliptic_moduli
{
    double k, kc;   // selectivity: pass-band edge over stop-band edge
    double k1, k1c; // discrimination: eps_p / eps_s
    double eps;     // pass-band ripple factor
};

elliptic_moduli moduli(int n, double ripple_db, double slope)
{
    elliptic_moduli m;
    const double d = std::exp2(-slope);
    m.k = 1.0 / (1.0 + d);
    m.kc = std::sqrt(d * (2.0 + d)) / (1.0 + d);
    m.eps = std::sqrt(power_excess(ripple_db));
    // Degree equation: k1 = k^n * prod sn^4(u_i K, k), u_i = (2i - 1) / n.
    const landen lk(m.k, m.kc);
    m.k1 = std::pow(m.k, n);
    for (int i = 1; i <= n / 2; ++i) {
        const double s = lk.sn((2.0 * i - 1.0) / n).real();
        m.k1 *= (s * s) * (s * s);
    }
    m.k1c = n == 1 ? m.kc : std::sqrt((1.0 - m.k1) * (1.0 + m.k1));
    return m;
}

} // namespace

analog elliptic(int n, double ripple_db, double slope)
{
    const elliptic_moduli m = moduli(n, ripple_db, slope);
    const landen lk(m.k, m.kc);
    const landen lk1(m.k1, m.k1c);
    // The pole ellipse: v0 = asn(j / eps, k1) / (j n), a real number.
    const double v0 = (lk1.asn(cplx(0.0, 1.0 / m.eps)) / cplx(0.0, double(n))).real();
    analog a;
    for (int i = 1; i <= n / 2; ++i) {
        const double u = (2.0 * i - 1.0) / n;
        const double zeta = lk.cd(u).real();
        a.zeros.pairs.emplace_back(0.0, 1.0 / (m.k * zeta));
        cplx p = cplx(0.0, 1.0) * lk.cd(cplx(u, -v0));
        if (p.imag() < 0.0)
            p = std::conj(p);
        a.poles.pairs.push_back(p);
    }
    if (n % 2)
        a.poles.reals.push_back((cplx(0.0, 1.0) * lk.sn(cplx(0.0, v0))).real());
    a.gain = n % 2 ? 1.0 : 1.0 / std::sqrt(1.0 + m.eps * m.eps);
    return a;
}

double elliptic_stop(int n, double ripple_db, double slope)
{
    const elliptic_moduli m = moduli(n, ripple_db, slope);
    // 10 log10(1 + (eps / k1)^2) without overflow for tiny k1.
    if (m.k1 <= 0.0)
        return HUGE_VAL;
    const double r = m.eps / m.k1;
    if (r > 1e10)
        return 20.0 * (std::log10(m.eps) - std::log10(m.k1));
    return 10.0 * std::log10(1.0 + r * r);
}

namespace {

// Prototype poles found once in high precision (tools/generate_poles.py).
struct pole_table
{
    int order;
    double real;          // the real pole of an odd order
    double pairs[25][2];  // upper members of the conjugate pairs
};

#include "pole_tables.inc"

analog from_table(const pole_table& t)
{
    analog a;
    for (int i = 0; i < t.order / 2; ++i)
        a.poles.pairs.emplace_back(t.pairs[i][0], t.pairs[i][1]);
    if (t.order % 2)
        a.poles.reals.push_back(t.real);
    return a;
}

} // namespace

analog bessel(int n)
{
    return from_table(bessel_poles[std::clamp(n, 1, 50) - 1]);
}

analog legendre(int n)
{
    return from_table(legendre_poles[std::clamp(n, 1, 50) - 1]);
}

analog shelf(const analog& lp, int n, double gain_db)
{
    const double g = std::pow(10.0, gain_db / (40.0 * n)); // G^(1/2n)
    analog a;
    for (const cplx& p : lp.poles.pairs) {
        a.poles.pairs.push_back(p / g);
        a.zeros.pairs.push_back(p * g);
    }
    for (double p : lp.poles.reals) {
        a.poles.reals.push_back(p / g);
        a.zeros.reals.push_back(p * g);
    }
    a.gain = std::pow(10.0, gain_db / 20.0);
    return a;
}

} // namespace iir::detail
