#include "iir/design.h"

#include "prototypes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace iir {

using detail::analog;
using detail::cplx;
using detail::roots;

namespace {

using std::numbers::pi;

// ---- analog frequency transforms -------------------------------------------

// s -> s / w: every root times w.
roots scaled(const roots& r, double w)
{
    roots out;
    for (const cplx& x : r.pairs)
        out.pairs.push_back(x * w);
    for (double x : r.reals)
        out.reals.push_back(x * w);
    return out;
}

// s -> w / s: every root r becomes w / r.
roots inverted(const roots& r, double w)
{
    roots out;
    for (const cplx& x : r.pairs)
        out.pairs.push_back(w / std::conj(x));
    for (double x : r.reals)
        out.reals.push_back(w / x);
    return out;
}

// The two roots of s^2 - b s + c = 0 (c > 0), the larger first without
// cancellation; for real b with a negative discriminant one upper root.
void add_quadratic_roots(cplx b, double c, bool real, roots& out)
{
    if (real) {
        const double br = b.real();
        const double disc = br * br - 4.0 * c;
        if (disc >= 0.0) {
            const double s1 = 0.5 * (br + std::copysign(std::sqrt(disc), br));
            out.reals.push_back(s1);
            out.reals.push_back(c / s1);
        } else {
            out.pairs.emplace_back(0.5 * br, 0.5 * std::sqrt(-disc));
        }
        return;
    }
    const cplx d = std::sqrt(b * b - 4.0 * c);
    const cplx s1 = 0.5 * (std::abs(b + d) >= std::abs(b - d) ? b + d : b - d);
    for (cplx s : {s1, c / s1})
        out.pairs.push_back(s.imag() < 0.0 ? std::conj(s) : s);
}

// Low-pass to band-pass, s -> (s^2 + w0^2) / (B s): root r gives the roots
// of s^2 - r B s + w0^2.
roots bandpassed(const roots& r, double w0, double bw)
{
    roots out;
    for (const cplx& x : r.pairs)
        add_quadratic_roots(x * bw, w0 * w0, false, out);
    for (double x : r.reals)
        add_quadratic_roots(x * bw, w0 * w0, true, out);
    return out;
}

// Low-pass to band-stop, s -> B s / (s^2 + w0^2): root r gives the roots of
// s^2 - (B / r) s + w0^2.
roots bandstopped(const roots& r, double w0, double bw)
{
    roots out;
    for (const cplx& x : r.pairs)
        add_quadratic_roots(bw / x, w0 * w0, false, out);
    for (double x : r.reals)
        add_quadratic_roots(bw / x, w0 * w0, true, out);
    return out;
}

// ---- bilinear transform and sections -------------------------------------

// The z-plane root of an analog root s through the bilinear transform
// z = (1 + s) / (1 - s) (analog frequencies prewarped as tan(pi f));
// s = inf gives z = -1.
cplx bilinear(cplx s)
{
    return std::isinf(s.real()) ? cplx(-1.0) : (1.0 + s) / (1.0 - s);
}

// One or two roots of a section by their analog roots: a conjugate pair at
// `a`, or the reals a.real() and, for two, b.
struct group
{
    int count;
    bool pair;
    cplx a;
    double b = 0.0;

    double reach() const
    {
        return std::max(std::abs(bilinear(a)), count == 2 && !pair ? std::abs(bilinear(b)) : 0.0);
    }

    // (1 - z1 z^-1)(1 - z2 z^-1) = 1 + c1 z^-1 + c2 z^-2, written as the
    // nearer of (-2, 1) and (2, 1) plus a small correction computed from s,
    // so that each is within about one rounding of its exact value: roots
    // close to z = 1 or z = -1 (low cut-offs, cut-offs near Nyquist) leave
    // the response hanging on the last bits of c1 and c2.
    void coefficients(double& c1, double& c2) const
    {
        if (pair) {
            const double sigma = a.real(), s2 = std::norm(a);
            const double m = (1.0 - sigma) * (1.0 - sigma) + a.imag() * a.imag(); // |1 - s|^2
            c2 = 1.0 + 4.0 * sigma / m;                                           // |z|^2
            c1 = s2 < 1.0 ? -2.0 + 4.0 * (s2 - sigma) / m : 2.0 - 4.0 * (1.0 - sigma) / m;
            return;
        }
        // A real z as 1 + d (|s| < 1) or -1 + e, d = 2s / (1 - s), e = 2 / (1 - s).
        struct real_root
        {
            bool near_one;
            double offset;
            explicit real_root(double s)
                : near_one(std::abs(s) < 1.0)
                , offset(near_one ? 2.0 * s / (1.0 - s) : (std::isinf(s) ? 0.0 : 2.0 / (1.0 - s)))
            {
            }
        };
        const real_root x(a.real());
        if (count == 1) {
            c2 = 0.0;
            c1 = x.near_one ? -1.0 - x.offset : 1.0 - x.offset;
            return;
        }
        const real_root y(b);
        const double u = x.offset, v = y.offset;
        if (x.near_one && y.near_one) {
            c1 = -2.0 - (u + v);
            c2 = 1.0 + (u + v + u * v);
        } else if (!x.near_one && !y.near_one) {
            c1 = 2.0 - (u + v);
            c2 = 1.0 - (u + v) + u * v;
        } else {
            const double d = x.near_one ? u : v, e = x.near_one ? v : u;
            c1 = -(d + e);
            c2 = -1.0 + e - d + d * e;
        }
    }
};

// Groups the poles into sections: each conjugate pair alone, the real poles
// two by two in order of size, a last odd one alone.
std::vector<group> pole_groups(const roots& poles)
{
    std::vector<group> out;
    for (const cplx& p : poles.pairs)
        out.push_back({2, true, p});
    std::vector<double> reals = poles.reals;
    std::sort(reals.begin(), reals.end(),
              [](double x, double y) { return std::abs(bilinear(x)) > std::abs(bilinear(y)); });
    std::size_t i = 0;
    for (; i + 1 < reals.size(); i += 2)
        out.push_back({2, false, reals[i], reals[i + 1]});
    if (i < reals.size())
        out.push_back({1, false, reals[i]});
    return out;
}

// Gives each pole group the nearest zeros of the right count: the lone real
// pole takes the nearest real zero first, then the groups nearest the unit
// circle choose before the others.
std::vector<group> zero_groups(const std::vector<group>& poles, roots zeros)
{
    std::vector<group> out(poles.size());
    std::vector<std::size_t> order(poles.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        if ((poles[x].count == 1) != (poles[y].count == 1))
            return poles[x].count == 1;
        return poles[x].reach() > poles[y].reach();
    });
    auto distance = [](cplx s1, cplx s2) { return std::abs(bilinear(s1) - bilinear(s2)); };
    auto take_real = [&](cplx near) {
        auto it = std::min_element(zeros.reals.begin(), zeros.reals.end(),
                                   [&](double x, double y) { return distance(near, x) < distance(near, y); });
        const double z = *it;
        zeros.reals.erase(it);
        return z;
    };
    for (std::size_t i : order) {
        const group& p = poles[i];
        if (p.count == 1) {
            out[i] = {1, false, take_real(p.a)};
            continue;
        }
        double pair_distance = HUGE_VAL, real_distance = HUGE_VAL;
        auto pair_it = zeros.pairs.end();
        for (auto it = zeros.pairs.begin(); it != zeros.pairs.end(); ++it)
            if (distance(p.a, *it) < pair_distance) {
                pair_distance = distance(p.a, *it);
                pair_it = it;
            }
        if (zeros.reals.size() >= 2) {
            std::vector<double> d;
            for (double z : zeros.reals)
                d.push_back(distance(p.a, z));
            std::nth_element(d.begin(), d.begin() + 1, d.end());
            real_distance = d[1];
        }
        if (pair_it != zeros.pairs.end() && pair_distance <= real_distance) {
            out[i] = {2, true, *pair_it};
            zeros.pairs.erase(pair_it);
        } else {
            const double z1 = take_real(p.a);
            const double z2 = take_real(p.a);
            out[i] = {2, false, z1, z2};
        }
    }
    return out;
}

// The cascade of the analog poles and zeros (equal counts, zeros at
// infinity as +inf) through the bilinear transform, each section of unit
// gain at the normalised frequency f_ref and the whole at +gain there.
cascade sections(const roots& zeros, const roots& poles, double f_ref, double gain)
{
    const auto pg = pole_groups(poles);
    const auto zg = zero_groups(pg, zeros);
    std::vector<std::size_t> order(pg.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return pg[x].reach() < pg[y].reach(); });
    std::vector<biquad> bq;
    std::complex<double> total = 1.0;
    for (std::size_t i : order) {
        biquad s;
        pg[i].coefficients(s.a1, s.a2);
        zg[i].coefficients(s.b1, s.b2);
        s.b0 = 1.0;
        const std::complex<double> h = cascade(std::vector<biquad>{s}).response(f_ref);
        const double m = 1.0 / std::abs(h);
        s.b0 *= m;
        s.b1 *= m;
        s.b2 *= m;
        total *= h * m;
        bq.push_back(s);
    }
    if (!bq.empty()) {
        const double g = total.real() >= 0.0 ? gain : -gain;
        bq.front().b0 *= g;
        bq.front().b1 *= g;
        bq.front().b2 *= g;
    }
    return cascade(bq);
}

// ---- the designs -----------------------------------------------------------

double clamp_frequency(double f)
{
    return std::clamp(f, limits::edge_margin, 0.5 - limits::edge_margin);
}

// Band edges centre -/+ width / 2, inside (0, Nyquist) and apart.
void band_edges(double centre, double width, double& lo, double& hi)
{
    if (!(width > limits::edge_margin))
        width = limits::edge_margin;
    lo = clamp_frequency(centre - width / 2.0);
    hi = clamp_frequency(centre + width / 2.0);
    if (hi - lo < limits::edge_margin) {
        if (lo + limits::edge_margin <= 0.5 - limits::edge_margin)
            hi = lo + limits::edge_margin;
        else
            lo = hi - limits::edge_margin;
    }
}

analog prototype(family f, type t, int n, const design_parameters& s)
{
    const double ripple = std::clamp(s.ripple, limits::min_ripple, limits::max_ripple);
    const double gain = std::clamp(s.gain, -limits::max_gain, limits::max_gain);
    const bool is_shelf = t == type::lowshelf || t == type::highshelf || t == type::bandshelf;
    analog a;
    switch (f) {
    case family::bessel: a = detail::bessel(n); break;
    case family::butterworth: a = detail::butterworth(n); break;
    case family::chebyshev1: a = detail::chebyshev1(n, ripple); break;
    case family::chebyshev2:
        a = detail::chebyshev2(n, std::clamp(s.stop, limits::min_stop, limits::max_stop));
        break;
    case family::elliptic:
        a = detail::elliptic(n, ripple, std::clamp(s.slope, limits::min_slope, limits::max_slope));
        break;
    case family::legendre: a = detail::legendre(n); break;
    case family::rbj: break;
    }
    if (is_shelf)
        a = detail::shelf(a, n, gain);
    return a;
}

result analog_design(family f, type t, const design_parameters& s)
{
    result r;
    const int n = int(std::clamp(std::floor(s.order), 1.0, double(limits::max_order)));
    const double fc = s.frequency / s.rate;
    if ((t == type::lowpass && fc >= 0.5) || (t == type::highpass && fc <= 0.0)) {
        r.outcome = outcome::pass_through;
        return r;
    }
    const analog a = prototype(f, t, n, s);
    const std::size_t infinite = a.poles.count() - a.zeros.count();
    roots zeros, poles;
    double f_ref = 0.0;
    switch (t) {
    case type::lowpass:
    case type::lowshelf: {
        const double w = std::tan(pi * clamp_frequency(fc));
        zeros = scaled(a.zeros, w);
        poles = scaled(a.poles, w);
        zeros.reals.insert(zeros.reals.end(), infinite, HUGE_VAL);
        break;
    }
    case type::highpass:
    case type::highshelf: {
        const double w = std::tan(pi * clamp_frequency(fc));
        zeros = inverted(a.zeros, w);
        poles = inverted(a.poles, w);
        zeros.reals.insert(zeros.reals.end(), infinite, 0.0);
        f_ref = 0.5;
        break;
    }
    case type::bandpass:
    case type::bandshelf:
    case type::bandstop: {
        double lo = 0.0, hi = 0.0;
        band_edges(fc, s.width / s.rate, lo, hi);
        const double w1 = std::tan(pi * lo), w2 = std::tan(pi * hi);
        const double w0 = std::sqrt(w1 * w2), bw = w2 - w1;
        if (t == type::bandstop) {
            zeros = bandstopped(a.zeros, w0, bw);
            poles = bandstopped(a.poles, w0, bw);
            // The prototype's zeros at infinity become notches at the centre.
            zeros.pairs.insert(zeros.pairs.end(), infinite, cplx(0.0, w0));
        } else {
            zeros = bandpassed(a.zeros, w0, bw);
            poles = bandpassed(a.poles, w0, bw);
            zeros.reals.insert(zeros.reals.end(), infinite, 0.0);
            zeros.reals.insert(zeros.reals.end(), infinite, HUGE_VAL);
            f_ref = std::atan(w0) / pi;
        }
        break;
    }
    default:
        r.outcome = outcome::failed;
        r.reason = "the family does not offer the type";
        return r;
    }
    r.sections = sections(zeros, poles, f_ref, a.gain);
    return r;
}

// Audio EQ Cookbook sections.
result rbj_design(type t, const design_parameters& s)
{
    result r;
    const double fc = s.frequency / s.rate;
    if ((t == type::lowpass && fc >= 0.5) || (t == type::highpass && fc <= 0.0)) {
        r.outcome = outcome::pass_through;
        return r;
    }
    const double f = clamp_frequency(fc);
    const double w0 = 2.0 * pi * f;
    const double cw = std::cos(w0), sw = std::sin(w0);
    const double gain = std::clamp(s.gain, -limits::max_gain, limits::max_gain);
    const double A = std::pow(10.0, gain / 40.0);
    // Band types turn the width into Q = centre / width.
    const bool band = t == type::bandpass1 || t == type::bandpass2 || t == type::bandstop || t == type::bandshelf;
    const double q = std::clamp(band ? f / std::max(s.width / s.rate, 1e-300) : s.q, limits::min_q, limits::max_q);
    const double alpha = sw / (2.0 * q);
    // The common denominator, and the notch's numerator.
    double b0 = 1, b1 = -2.0 * cw, b2 = 1, a0 = 1.0 + alpha, a1 = -2.0 * cw, a2 = 1.0 - alpha;
    switch (t) {
    case type::lowpass:
        b0 = b2 = (1.0 - cw) / 2.0;
        b1 = 1.0 - cw;
        break;
    case type::highpass:
        b0 = b2 = (1.0 + cw) / 2.0;
        b1 = -(1.0 + cw);
        break;
    case type::allpass:
        b0 = 1.0 - alpha;
        b2 = 1.0 + alpha;
        break;
    case type::bandpass1: // constant skirt gain, peak gain Q
        b0 = q * alpha;
        b1 = 0.0;
        b2 = -q * alpha;
        break;
    case type::bandpass2: // constant 0 dB peak gain
        b0 = alpha;
        b1 = 0.0;
        b2 = -alpha;
        break;
    case type::bandstop:
        break;
    case type::bandshelf:
        b0 = 1.0 + alpha * A;
        b2 = 1.0 - alpha * A;
        a0 = 1.0 + alpha / A;
        a2 = 1.0 - alpha / A;
        break;
    case type::lowshelf:
    case type::highshelf: {
        const double slope = std::clamp(s.slope, limits::min_shelf_slope, rbj_max_shelf_slope(gain));
        const double arg = std::max((A + 1.0 / A) * (1.0 / slope - 1.0) + 2.0, 1.0 / (limits::max_q * limits::max_q));
        const double sa = 2.0 * std::sqrt(A) * (sw / 2.0 * std::sqrt(arg));
        if (t == type::lowshelf) {
            b0 = A * ((A + 1.0) - (A - 1.0) * cw + sa);
            b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cw);
            b2 = A * ((A + 1.0) - (A - 1.0) * cw - sa);
            a0 = (A + 1.0) + (A - 1.0) * cw + sa;
            a1 = -2.0 * ((A - 1.0) + (A + 1.0) * cw);
            a2 = (A + 1.0) + (A - 1.0) * cw - sa;
        } else {
            b0 = A * ((A + 1.0) + (A - 1.0) * cw + sa);
            b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cw);
            b2 = A * ((A + 1.0) + (A - 1.0) * cw - sa);
            a0 = (A + 1.0) - (A - 1.0) * cw + sa;
            a1 = 2.0 * ((A - 1.0) - (A + 1.0) * cw);
            a2 = (A + 1.0) - (A - 1.0) * cw - sa;
        }
        break;
    }
    case type::bandpass:
        r.outcome = outcome::failed;
        r.reason = "the family does not offer the type";
        return r;
    }
    r.sections = cascade({biquad{b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0}});
    return r;
}

} // namespace

bool offers(family f, type t)
{
    switch (t) {
    case type::lowpass:
    case type::highpass:
    case type::bandstop: return true;
    case type::bandpass: return f != family::rbj;
    case type::bandpass1:
    case type::bandpass2:
    case type::allpass: return f == family::rbj;
    case type::lowshelf: return f == family::bessel || f == family::butterworth || f == family::rbj;
    case type::highshelf:
    case type::bandshelf: return f == family::butterworth || f == family::rbj;
    }
    return false;
}

std::vector<parameter> layout(family f, type t)
{
    using p = parameter;
    const bool band = t == type::bandpass || t == type::bandpass1 || t == type::bandpass2 || t == type::bandstop
        || t == type::bandshelf;
    if (f == family::rbj) {
        switch (t) {
        case type::lowshelf:
        case type::highshelf: return {p::rate, p::frequency, p::gain, p::slope};
        case type::bandshelf: return {p::rate, p::frequency, p::gain, p::width};
        case type::bandpass1:
        case type::bandpass2:
        case type::bandstop: return {p::rate, p::frequency, p::width};
        default: return {p::rate, p::frequency, p::q};
        }
    }
    std::vector<parameter> l{p::rate, p::order, p::frequency};
    if (band)
        l.push_back(p::width);
    switch (f) {
    case family::chebyshev1: l.push_back(p::ripple); break;
    case family::chebyshev2: l.push_back(p::stop); break;
    case family::elliptic:
        l.push_back(p::ripple);
        l.push_back(p::slope);
        break;
    default:
        if (t == type::lowshelf || t == type::highshelf || t == type::bandshelf)
            l.push_back(p::gain);
        break;
    }
    return l;
}

result design(family f, type t, const design_parameters& s)
{
    result r;
    if (!offers(f, t)) {
        r.outcome = outcome::failed;
        r.reason = "the family does not offer the type";
        return r;
    }
    for (double v : {s.rate, s.order, s.frequency, s.width, s.gain, s.ripple, s.stop, s.q, s.slope})
        if (std::isnan(v)) {
            r.outcome = outcome::failed;
            r.reason = "a parameter is not a number";
            return r;
        }
    if (!(s.rate > 0.0) || !std::isfinite(s.rate)) {
        r.outcome = outcome::failed;
        r.reason = "the sample rate is not positive";
        return r;
    }
    r = f == family::rbj ? rbj_design(t, s) : analog_design(f, t, s);
    if (r.outcome == outcome::designed && !r.sections.is_stable()) {
        r.sections = cascade();
        r.outcome = outcome::failed;
        r.reason = "the design is not stable in double precision";
    }
    return r;
}

double elliptic_transition(double slope)
{
    return 1.0 + std::exp2(-std::clamp(slope, limits::min_slope, limits::max_slope));
}

double elliptic_stop_db(int order, double ripple_db, double slope)
{
    return detail::elliptic_stop(std::clamp(order, 1, limits::max_order),
                                 std::clamp(ripple_db, limits::min_ripple, limits::max_ripple),
                                 std::clamp(slope, limits::min_slope, limits::max_slope));
}

double rbj_max_shelf_slope(double gain_db)
{
    // The cookbook's alpha needs (A + 1/A)(1/S - 1) + 2 >= 0; keeping it at
    // least 1 / max_q^2 keeps the poles off the unit circle.
    const double A = std::pow(10.0, std::clamp(gain_db, -limits::max_gain, limits::max_gain) / 40.0);
    const double s = A + 1.0 / A;
    return 1.0 / (1.0 + (1.0 / (limits::max_q * limits::max_q) - 2.0) / s);
}

} // namespace iir
