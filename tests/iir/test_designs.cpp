// Properties of the kit's designs that hold whatever scipy does: gains at
// the characteristic frequencies, the published optimum-L polynomials, the
// elliptic stop band, the cookbook sections, and defined output for any
// parameters.

#include "designs.h"

#include "iir/filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

using namespace iir;
using namespace iir::test;
using std::numbers::pi;

namespace {

// Magnitude in dB; a gain of exactly zero gives minus infinity.
double db(std::complex<double> h)
{
    return 20.0 * std::log10(std::abs(h));
}

// Parameters at rate 1, so frequency is a fraction of the rate; every other field keeps its
// design_parameters default.
design_parameters at(double frequency, int order = 4)
{
    design_parameters s;
    s.rate = 1.0;
    s.order = order;
    s.frequency = frequency;
    return s;
}

// Runs cos(2 pi f n) through the cascade until the transient has died away
// and fits a cos + b sin to the last samples: the measured gain is a - j b.
std::complex<double> measured_gain(cascade c, double f)
{
    // r ends as the largest pole radius, which sets how slowly the transient dies.
    double r = 0.0;
    for (auto p : c.poles())
        r = std::max(r, std::abs(p));
    // Samples needed for r^n to fall to 1e-15: n = log(1e-15) / log(r), e.g. r = 0.99 gives about
    // 3437; with no poles, or all at zero, nothing has to settle.
    const std::size_t settle = r > 0.0 ? std::size_t(std::log(1e-15) / std::log(r)) : 0;
    const std::size_t window = 4096;
    // The cascade is taken by value, so the reset and processing here leave the caller's copy
    // untouched.
    std::vector<double> x(settle + window);
    for (std::size_t n = 0; n < x.size(); ++n)
        x[n] = std::cos(2.0 * pi * f * double(n));
    c.reset();
    // Processing is in place: from here x holds the output, which the fit below reads as x[n].
    c.process(x.size(), x.data());
    // Normal equations of the least-squares fit y = a cos + b sin over the window after settling.
    double cc = 0, ss = 0, cs = 0, yc = 0, ys = 0;
    for (std::size_t n = settle; n < x.size(); ++n) {
        const double co = std::cos(2.0 * pi * f * double(n)), si = std::sin(2.0 * pi * f * double(n));
        cc += co * co;
        ss += si * si;
        cs += co * si;
        yc += x[n] * co;
        ys += x[n] * si;
    }
    const double det = cc * ss - cs * cs;
    // Cramer's rule on the 2 by 2 system.
    const double a = (yc * ss - ys * cs) / det, b = (ys * cc - yc * cs) / det;
    // a cos(wn) + b sin(wn) is the real part of (a - j b) e^(jwn), so a - j b is the complex gain
    // at f.
    return {a, -b};
}

} // namespace

TEST(designs, a_steady_sine_comes_out_with_the_gain_that_response_gives)
{
    std::vector<design_case> cases;
    // Legendre is included here although the scipy grid cannot cover it.
    for (family f : {family::bessel, family::butterworth, family::chebyshev1, family::chebyshev2, family::elliptic,
                     family::legendre})
        for (type t : {type::lowpass, type::highpass, type::bandpass, type::bandstop})
            for (int order : {2, 12})
                for (double fc : {0.01, 0.2}) {
                    design_case c{f, t, order, fc, 0.0};
                    if (c.band()) {
                        c.lo = 0.7 * fc;
                        c.hi = 1.1 * fc;
                    }
                    cases.push_back(c);
                }
    // The FFT engine's pre-filter at a low cut-off.
    cases.push_back({family::elliptic, type::lowpass, 12, 1e-4, 0.0, 0.001, 60.0, 0.0});
    for (const auto& c : cases) {
        const auto r = design(c.f, c.t, c.parameters());
        ASSERT_EQ(r.outcome, outcome::designed) << c.name();
        // Half the cut-off, the cut-off, the band centre (or 1.5 times the cut-off), and 1.5 times
        // the upper edge: a band case at fc 0.2 (0.14 to 0.22) is tested at 0.07, 0.14, 0.18 and
        // 0.33.
        for (double f : {0.5 * c.lo, c.lo, c.band() ? (c.lo + c.hi) / 2 : 1.5 * c.lo, 1.5 * (c.band() ? c.hi : c.lo)}) {
            const auto want = r.sections.response(f);
            const auto got = measured_gain(r.sections, f);
            // The tolerance is relative once |want| exceeds 1, and absolute below that.
            EXPECT_LE(std::abs(got - want), 1e-9 * std::max(1.0, std::abs(want))) << c.name() << " at f = " << f;
        }
    }
}

TEST(designs, legendre_follows_the_published_optimum_l_polynomials)
{
    // |H(jw)|^2 = 1 / (1 + L_n(w^2)), coefficients of w^2 .. w^2n as tabled
    // by Papoulis.
    const std::vector<std::vector<double>> published{
        {1},
        {0, 1},
        {1, -3, 3},
        {0, 3, -8, 6},
        {1, -8, 28, -40, 20},
    };
    const double fc = 0.1;
    // Orders 1 to 5 map to the table rows 0 to 4.
    for (std::size_t n = 1; n <= published.size(); ++n) {
        const auto r = design(family::legendre, type::lowpass, at(fc, int(n)));
        for (double f = 0.005; f < 0.5; f += 0.01) {
            // Bilinear prewarping maps f to the analog frequency scaled to the cut-off: w = tan(pi
            // f) / tan(pi fc), which is 1 at f = fc.
            const double w2 = std::pow(std::tan(pi * f) / std::tan(pi * fc), 2);
            double l = 0, p = 1;
            for (double c : published[n - 1])
                l += c * (p *= w2);
            // |H|^2 (1 + L) must be 1 at every tested frequency.
            EXPECT_NEAR(std::norm(r.sections.response(f)) * (1 + l), 1.0, 1e-11) << "order " << n << " at " << f;
        }
    }
}

TEST(designs, legendre_is_monotone_minus_3_db_at_the_cut_off_and_stable_to_order_50)
{
    for (int n = 1; n <= 50; ++n) {
        for (double fc : {0.001, 0.1, 0.4}) {
            const auto r = design(family::legendre, type::lowpass, at(fc, n));
            ASSERT_EQ(r.outcome, outcome::designed) << n;
            ASSERT_TRUE(r.sections.is_stable()) << n;
            // -10 log10 2 is about -3.0103 dB, the half-power point.
            EXPECT_NEAR(db(r.sections.response(fc)), -10 * std::log10(2.0), 1e-7) << "order " << n << " at " << fc;
            double last = std::abs(r.sections.response(0.0));
            // The DC gain is exactly 1.
            EXPECT_NEAR(last, 1.0, 1e-12);
            // Densest around the cut-off, where a ripple would show.
            for (int i = 1; i <= 600; ++i) {
                // 600 points spaced logarithmically from fc / 100 up to 100 fc, clamped to
                // Nyquist; i = 300 lands on fc itself.
                const double f = std::min(0.5, fc * std::pow(100.0, (i - 300) / 300.0));
                const double m = std::abs(r.sections.response(f));
                // The relative slack of 1e-12 absorbs rounding, so only a real rise fails.
                ASSERT_LE(m, last * (1 + 1e-12)) << "order " << n << " rises at " << f;
                last = m;
            }
        }
    }
}

TEST(designs, the_elliptic_stop_band_starts_at_the_transition_and_reaches_its_attenuation)
{
    const double fc = 0.1;
    for (int n : {2, 5, 8, 12})
        for (double ripple : {0.001, 0.5})
            for (double slope : {0.0, 1.0, 3.0}) {
                design_parameters s = at(fc, n);
                s.ripple = ripple;
                s.slope = slope;
                const auto r = design(family::elliptic, type::lowpass, s);
                // rs is the stop-band attenuation in dB that the design must reach.
                const double rs = elliptic_stop_db(n, ripple, slope);
                // A less steep slope (minus 0.5) must buy more attenuation.
                EXPECT_LT(rs, elliptic_stop_db(n, ripple, slope - 0.5)) << "a steeper slope costs attenuation";
                // The stop edge: elliptic_transition(slope) scales the prewarped cut-off, and atan
                // / pi maps it back to a fraction of the rate.
                const double fs = std::atan(elliptic_transition(slope) * std::tan(pi * fc)) / pi;
                EXPECT_NEAR(db(r.sections.response(fs)), -rs, 1e-6);
                for (double f = 0; f <= 0.5; f += 0.0005) {
                    const double g = db(r.sections.response(f));
                    if (f <= fc) {
                        // Up to the cut-off, the gain stays within the pass-band ripple.
                        ASSERT_GE(g, -ripple - 1e-9) << n << " " << slope << " at " << f;
                    }
                    if (f >= fs) {
                        // From the stop edge to Nyquist, every point is at least rs down.
                        ASSERT_LE(g, -rs + 1e-6) << n << " " << slope << " at " << f;
                    }
                }
            }
}

TEST(designs, shelves_reach_their_gain_at_dc_nyquist_or_the_centre)
{
    struct shelf
    {
        family f;
        type t;
        double full, far; // frequency of the full gain, of unit gain
    };
    // A band from 0.08 to 0.12: its centre is the geometric mean of the
    // prewarped edges.
    const double fc = 0.1;
    // The geometric mean of the prewarped edges, mapped back, lies slightly off the arithmetic
    // centre 0.1.
    const double centre = std::atan(std::sqrt(std::tan(pi * 0.08) * std::tan(pi * 0.12))) / pi;
    for (const shelf& sh : {shelf{family::butterworth, type::lowshelf, 0.0, 0.5},
                            shelf{family::butterworth, type::highshelf, 0.5, 0.0},
                            shelf{family::butterworth, type::bandshelf, centre, 0.0},
                            shelf{family::bessel, type::lowshelf, 0.0, 0.5}})
        for (int n : {1, 4, 13})
            for (double gain : {-12.0, 6.0, 40.0}) {
                design_parameters s = at(fc, n);
                s.gain = gain;
                // A width of 0.04 around fc 0.1 makes the band shelf span 0.08 to 0.12.
                s.width = 0.04;
                const auto r = design(sh.f, sh.t, s);
                ASSERT_EQ(r.outcome, outcome::designed);
                EXPECT_NEAR(db(r.sections.response(sh.full)), gain, 1e-9);
                // At the far frequency the gain returns to unity.
                EXPECT_NEAR(db(r.sections.response(sh.far)), 0.0, 1e-9);
                // Butterworth: the dB midpoint at the cut-off, or at the band edges.
                if (sh.f == family::butterworth) {
                    // The band shelf reaches half the dB gain at both edges; the low and high
                    // shelves reach it at the cut-off.
                    for (double f : sh.t == type::bandshelf ? std::vector<double>{0.08, 0.12} : std::vector<double>{fc})
                        EXPECT_NEAR(db(r.sections.response(f)), gain / 2, 1e-9);
                }
            }
}

TEST(designs, rbj_sections_are_the_cookbook_formulas)
{
    // fs 48000, f0 1000 Hz, Q 0.7071 or width 250 Hz, gain 6 dB, slope 0.8.
    const double fs = 48000, f0 = 1000, q = 0.7071, width = 250, gain = 6, slope = 0.8;
    const double w0 = 2 * pi * f0 / fs, c = std::cos(w0), sn = std::sin(w0);
    // A is the square root of the linear gain, 10^(gain / 40); bq = f0 / width is 1000 / 250 = 4.
    const double A = std::pow(10, gain / 40), bq = f0 / width;
    const double aq = sn / (2 * q), ab = sn / (2 * bq);
    // The shelf alpha for slope S is sin(w0) / 2 times sqrt((A + 1/A)(1/S - 1) + 2); sa = 2
    // sqrt(A) alpha appears in both shelf formulas.
    const double as = sn / 2 * std::sqrt((A + 1 / A) * (1 / slope - 1) + 2), sa = 2 * std::sqrt(A) * as;
    struct row
    {
        type t;
        double b0, b1, b2, a0, a1, a2;
    };
    const row rows[] = {
        {type::lowpass, (1 - c) / 2, 1 - c, (1 - c) / 2, 1 + aq, -2 * c, 1 - aq},
        {type::highpass, (1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + aq, -2 * c, 1 - aq},
        {type::allpass, 1 - aq, -2 * c, 1 + aq, 1 + aq, -2 * c, 1 - aq},
        {type::bandpass1, sn / 2, 0, -sn / 2, 1 + ab, -2 * c, 1 - ab},
        {type::bandpass2, ab, 0, -ab, 1 + ab, -2 * c, 1 - ab},
        {type::bandstop, 1, -2 * c, 1, 1 + ab, -2 * c, 1 - ab},
        {type::bandshelf, 1 + ab * A, -2 * c, 1 - ab * A, 1 + ab / A, -2 * c, 1 - ab / A},
        {type::lowshelf, A * ((A + 1) - (A - 1) * c + sa), 2 * A * ((A - 1) - (A + 1) * c),
         A * ((A + 1) - (A - 1) * c - sa), (A + 1) + (A - 1) * c + sa, -2 * ((A - 1) + (A + 1) * c),
         (A + 1) + (A - 1) * c - sa},
        {type::highshelf, A * ((A + 1) + (A - 1) * c + sa), -2 * A * ((A - 1) + (A + 1) * c),
         A * ((A + 1) + (A - 1) * c - sa), (A + 1) - (A - 1) * c + sa, 2 * ((A - 1) - (A + 1) * c),
         (A + 1) - (A - 1) * c - sa},
    };
    for (const row& w : rows) {
        design_parameters s;
        s.rate = fs;
        s.frequency = f0;
        s.q = q;
        s.width = width;
        s.gain = gain;
        s.slope = slope;
        const auto r = design(family::rbj, w.t, s);
        const auto sec = r.sections.sections();
        ASSERT_EQ(sec.size(), 1u);
        // The kit stores sections normalised by a0, so each cookbook coefficient is divided by a0
        // before comparing.
        EXPECT_NEAR(sec[0].b0, w.b0 / w.a0, 1e-15);
        EXPECT_NEAR(sec[0].b1, w.b1 / w.a0, 1e-15);
        EXPECT_NEAR(sec[0].b2, w.b2 / w.a0, 1e-15);
        EXPECT_NEAR(sec[0].a1, w.a1 / w.a0, 1e-15);
        EXPECT_NEAR(sec[0].a2, w.a2 / w.a0, 1e-15);
    }
}

TEST(designs, rbj_sections_have_their_characteristic_gains)
{
    // x = 0.1 is f0 as a fraction of the rate, where response is evaluated.
    const double rate = 1000, f0 = 100, x = f0 / rate;
    auto rbj = [&](type t, double q, double width, double gain, double slope) {
        design_parameters s;
        s.rate = rate;
        s.frequency = f0;
        s.q = q;
        s.width = width;
        s.gain = gain;
        s.slope = slope;
        return design(family::rbj, t, s).sections;
    };
    // A low-pass with Q 0.707 is down to about 0.707 at its frequency.
    EXPECT_NEAR(std::abs(rbj(type::lowpass, 0.707, 0, 0, 1).response(x)), 0.707, 1e-12);
    // A high-pass has a gain equal to Q at f0, here 3.
    EXPECT_NEAR(std::abs(rbj(type::highpass, 3, 0, 0, 1).response(x)), 3, 1e-12);
    const auto ap = rbj(type::allpass, 2, 0, 0, 1);
    for (double f : {0.0, 0.05, x, 0.3, 0.5})
        EXPECT_NEAR(std::abs(ap.response(f)), 1.0, 1e-12);
    // An all-pass is flat in magnitude and turns the phase by pi at f0.
    EXPECT_NEAR(std::abs(std::arg(ap.response(x))), pi, 1e-9);
    // The constant-skirt band-pass peaks at Q = f0 / width = 5, the 0 dB band-pass peaks at 1, and
    // the notch is zero at f0.
    EXPECT_NEAR(std::abs(rbj(type::bandpass1, 0, 20, 0, 1).response(x)), f0 / 20, 1e-12);
    EXPECT_NEAR(std::abs(rbj(type::bandpass2, 0, 20, 0, 1).response(x)), 1.0, 1e-12);
    EXPECT_NEAR(std::abs(rbj(type::bandstop, 0, 20, 0, 1).response(x)), 0.0, 1e-12);
    for (double g : {-18.0, 9.0}) {
        const auto low = rbj(type::lowshelf, 0, 0, g, 1), high = rbj(type::highshelf, 0, 0, g, 1);
        const auto band = rbj(type::bandshelf, 0, 30, g, 1);
        EXPECT_NEAR(db(low.response(0)), g, 1e-9);
        EXPECT_NEAR(db(low.response(0.5)), 0, 1e-9);
        // With slope 1, both shelves sit at half the dB gain at f0.
        EXPECT_NEAR(db(low.response(x)), g / 2, 1e-9);
        EXPECT_NEAR(db(high.response(0.5)), g, 1e-9);
        EXPECT_NEAR(db(high.response(0)), 0, 1e-9);
        EXPECT_NEAR(db(band.response(x)), g, 1e-9);
        EXPECT_NEAR(db(band.response(0)), 0, 1e-9);
        EXPECT_NEAR(db(band.response(0.5)), 0, 1e-9);
    }
}

TEST(designs, edge_parameters_never_give_nan_inf_or_an_unstable_pole)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nyquist = 0.5;
    // Orders are held as doubles so that negative, zero, above-50 and huge values all go through
    // design_parameters.
    const std::vector<double> orders{-5, 0, 1, 2, 25, 50, 51, 1e9};
    // The frequencies include negative, zero, tiny, just-below, at and beyond Nyquist, and
    // infinite values.
    const std::vector<double> freqs{-1, 0, 1e-12, 1e-7, 1e-6, 1e-5, 0.1, nyquist - 1e-9, nyquist, 0.7, inf};
    const std::vector<double> widths{-1, 0, 1e-12, 0.05, 10};
    const std::vector<double> ripples{-1, 0, 1e-9, 100, 1e9};
    const std::vector<double> gains{-1e3, 0, 1e3};
    const std::vector<double> qs{-1, 0, 1e-9, 1e9};
    const std::vector<double> slopes{-1e3, -10, 0, 30, 1e3};
    std::vector<double> noise(64);
    // Deterministic noise with a spike of 1e6 at sample 3, to catch overflow in the sections.
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = std::sin(double(i * i)) + (i == 3 ? 1e6 : 0.0);
    std::size_t designs = 0, designed = 0;
    // Every family value up to rbj and every type value up to allpass; offers() drops the pairs
    // the kit does not provide.
    for (int fi = 0; fi <= int(family::rbj); ++fi)
        for (int ti = 0; ti <= int(type::allpass); ++ti) {
            const auto f = family(fi);
            const auto t = type(ti);
            if (!offers(f, t))
                continue;
            const auto names = layout(f, t);
            // Only the parameters in the pair's layout are swept; the others take the single value
            // 0 (order 1), which keeps the product of the loops small.
            auto uses = [&](parameter p) { return std::find(names.begin(), names.end(), p) != names.end(); };
            const std::vector<double> none{0};
            for (double order : uses(parameter::order) ? orders : std::vector<double>{1})
                for (double fr : freqs)
                    for (double w : uses(parameter::width) ? widths : none)
                        for (double rp : uses(parameter::ripple) || uses(parameter::stop) ? ripples : none)
                            for (double g : uses(parameter::gain) ? gains : none)
                                for (double q : uses(parameter::q) ? qs : none)
                                    for (double sl : uses(parameter::slope) ? slopes : none) {
                                        design_parameters s;
                                        s.order = order;
                                        s.frequency = fr;
                                        s.width = w;
                                        // Ripple and stop share one value from the same list.
                                        s.ripple = s.stop = rp;
                                        s.gain = g;
                                        s.q = q;
                                        s.slope = sl;
                                        const auto r = design(f, t, s);
                                        ++designs;
                                        if (r.outcome == outcome::designed) {
                                            ++designed;
                                        } else {
                                            // Any outcome other than designed must come with no
                                            // sections.
                                            ASSERT_TRUE(r.sections.empty());
                                        }
                                        for (const auto& c : r.sections.sections())
                                            for (double v : {c.b0, c.b1, c.b2, c.a1, c.a2})
                                                ASSERT_TRUE(std::isfinite(v));
                                        for (auto p : r.sections.poles())
                                            ASSERT_LT(std::abs(p), 1.0);
                                        for (double x : {0.0, 0.01, 0.25, 0.5})
                                            ASSERT_TRUE(std::isfinite(std::abs(r.sections.response(x))));
                                        // Copied, so processing does not change r's sections.
                                        auto c = r.sections;
                                        auto y = noise;
                                        c.process(y.size(), y.data());
                                        for (double v : y)
                                            ASSERT_TRUE(std::isfinite(v));
                                    }
        }
    // Nearly every combination is a design; the rest pass the signal.
    EXPECT_GT(designed, designs * 9 / 10);

    design_parameters s = at(0.1);
    // A NaN frequency fails and leaves the sections empty, whereas out-of-range frequencies pass
    // the signal.
    s.frequency = std::nan("");
    const auto r = design(family::butterworth, type::lowpass, s);
    EXPECT_EQ(r.outcome, outcome::failed);
    EXPECT_TRUE(r.sections.empty());
    s = at(0.1);
    // A rate of zero also fails.
    s.rate = 0;
    EXPECT_EQ(design(family::butterworth, type::lowpass, s).outcome, outcome::failed);
}

TEST(designs, a_low_pass_at_nyquist_and_a_high_pass_at_zero_pass_the_signal)
{
    for (family f : {family::butterworth, family::elliptic, family::rbj}) {
        // A low-pass at or above Nyquist and a high-pass at or below zero pass the signal through;
        // a high-pass at Nyquist is still designed.
        EXPECT_EQ(design(f, type::lowpass, at(0.5)).outcome, outcome::pass_through);
        EXPECT_EQ(design(f, type::lowpass, at(3.0)).outcome, outcome::pass_through);
        EXPECT_EQ(design(f, type::highpass, at(0.0)).outcome, outcome::pass_through);
        EXPECT_EQ(design(f, type::highpass, at(-1.0)).outcome, outcome::pass_through);
        EXPECT_EQ(design(f, type::highpass, at(0.5)).outcome, outcome::designed);
    }
    filter pass(family::elliptic, type::lowpass);
    // The values are given in the order layout returns for an elliptic low-pass; set_params must
    // report pass-through for them.
    const double block[] = {1000.0, 12, 500.0, 0.001, 0.0};
    EXPECT_EQ(pass.set_params(block), outcome::pass_through);
    double x[] = {1, -2, 3};
    pass.process(3, x);
    // Pass-through leaves every sample unchanged, and the response is exactly 1.
    EXPECT_EQ(x[1], -2.0);
    EXPECT_EQ(pass.response(0.3), 1.0);
}
