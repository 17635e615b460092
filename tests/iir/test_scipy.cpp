// The kit against scipy.signal: the same designs must give the same
// responses, and filtering block by block the same output.

#include "designs.h"

#include "iir/filter.h"
#include "support/python_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

using namespace iir;
using namespace iir::test;

namespace {

// For each design, in dB: scipy's sosfreqz, then the most its response can
// move when each coefficient moves by one unit in its last place (to first
// order: the sum over the coefficients of |c z^-k| / |B| or / |A|).
const char* response_script = R"(
import sys, numpy as np
from scipy.signal import bessel, butter, cheby1, cheby2, ellip, sosfreqz
lines = sys.stdin.read().split('\n')
out = []
for i in range(0, len(lines) - 1, 2):
    sos = eval(lines[i])
    f = np.array([float(x) for x in lines[i + 1].split()])
    w = 2 * np.pi * f
    h = sosfreqz(sos, worN=w)[1]
    zk = np.exp(-1j * np.outer(np.arange(3), w))
    B, A = sos[:, :3] @ zk, sos[:, 3:] @ zk
    ulp = 20 / np.log(10) * np.finfo(float).eps * (
        np.abs(sos[:, :3]).sum(1)[:, None] / np.abs(B) + np.abs(sos[:, 4:]).sum(1)[:, None] / np.abs(A)).sum(0)
    for v in (20 * np.log10(np.maximum(np.abs(h), 1e-300)), ulp):
        out.extend('%.17g' % x for x in v)
print('\n'.join(out))
)";

std::vector<double> frequencies(const design_case& c)
{
    std::vector<double> f;
    for (int i = 0; i < 40; ++i)
        f.push_back(1e-6 * std::pow(0.4999 / 1e-6, i / 39.0));
    for (double edge : {c.lo, c.band() ? c.hi : c.lo})
        for (double m : {0.5, 0.9, 0.99, 1.0, 1.01, 1.1, 2.0})
            if (edge * m < 0.5)
                f.push_back(edge * m);
    std::sort(f.begin(), f.end());
    return f;
}

std::string join(const std::vector<double>& v)
{
    std::ostringstream s;
    s.precision(17);
    for (double x : v)
        s << x << ' ';
    return s.str();
}

double db(std::complex<double> h)
{
    return 20.0 * std::log10(std::max(std::abs(h), 1e-300));
}

} // namespace

TEST(scipy, responses_match_sosfreqz_for_every_family_type_order_and_cutoff)
{
    const auto grid = scipy_grid();
    std::string input;
    std::vector<std::vector<double>> freqs;
    for (const auto& c : grid) {
        freqs.push_back(frequencies(c));
        input += c.scipy_call() + "\n" + join(freqs.back()) + "\n";
    }
    const auto reference = varn::test::parse_numbers(varn::test::python(response_script, QByteArray::fromStdString(input)));
    std::size_t k = 0;
    int failures = 0;
    for (std::size_t i = 0; i < grid.size(); ++i) {
        const auto r = design(grid[i].f, grid[i].t, grid[i].parameters());
        ASSERT_EQ(r.outcome, outcome::designed) << grid[i].name();
        const std::size_t n = freqs[i].size();
        ASSERT_LE(k + 2 * n, reference.size());
        for (std::size_t j = 0; j < n; ++j) {
            const double f = freqs[i][j];
            const double want = reference[k + j];
            const double ulp = reference[k + n + j];
            const double got = db(r.sections.response(f));
            // Pass band within 1e-6 dB, the rest within 0.1 dB down to
            // -120 dB. Near order 50 at 1e-4 of the rate, and at 1e-5, the
            // last bit of second-order-section coefficients (scipy's as
            // well as ours) moves the response by more than 1e-6 dB: that
            // much is allowed on top. Elsewhere it is below 1e-9 dB.
            const double tolerance = want >= -3.02 ? 1e-6 + ulp : 0.1;
            if (want >= -120.0 && !(std::abs(got - want) <= tolerance) && ++failures <= 20)
                ADD_FAILURE() << grid[i].name() << " at f = " << f << ": " << got << " dB, scipy " << want
                              << " dB";
        }
        k += 2 * n;
    }
    EXPECT_EQ(k, reference.size());
    EXPECT_EQ(failures, 0);
}

TEST(scipy, filtering_block_by_block_equals_sosfilt_of_the_whole_signal)
{
    // The FFT engine's pre-filter, a band-pass of the distortion
    // measurements, and two more shapes.
    const std::vector<design_case> cases{
        {family::elliptic, type::lowpass, 12, 0.01, 0.0, 0.001, 60.0, 0.0},
        {family::butterworth, type::bandpass, 8, 0.05, 0.1},
        {family::chebyshev2, type::highpass, 5, 0.2, 0.0, 0.5, 60.0},
        {family::bessel, type::bandstop, 4, 0.1, 0.3},
    };
    std::vector<double> x(5000);
    unsigned state = 12345;
    for (auto& v : x) {
        state = state * 1103515245u + 12345u;
        v = double(state >> 8) / double(1u << 24) - 0.5;
    }
    x[100] += 20.0; // an impulse among the noise
    std::string input;
    for (const auto& c : cases)
        input += c.scipy_call() + "\n" + join(x) + "\n";
    const auto reference = varn::test::parse_numbers(varn::test::python(R"(
import sys, numpy as np
from scipy.signal import bessel, butter, cheby1, cheby2, ellip, sosfilt
lines = sys.stdin.read().split('\n')
for i in range(0, len(lines) - 1, 2):
    x = np.array([float(v) for v in lines[i + 1].split()])
    print('\n'.join('%.17g' % v for v in sosfilt(eval(lines[i]), x)))
)",
                                                                           QByteArray::fromStdString(input)));
    ASSERT_EQ(reference.size(), cases.size() * x.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        const std::vector<double> want(reference.begin() + std::ptrdiff_t(i * x.size()),
                                       reference.begin() + std::ptrdiff_t((i + 1) * x.size()));
        const double scale = std::abs(*std::max_element(want.begin(), want.end(), [](double a, double b) {
            return std::abs(a) < std::abs(b);
        }));
        const design_parameters s = c.parameters();
        filter blocks(c.f, c.t);
        filter samples(c.f, c.t);
        std::vector<double> block;
        for (auto p : layout(c.f, c.t)) {
            switch (p) {
            case parameter::rate: block.push_back(s.rate); break;
            case parameter::order: block.push_back(s.order); break;
            case parameter::frequency: block.push_back(s.frequency); break;
            case parameter::width: block.push_back(s.width); break;
            case parameter::ripple: block.push_back(s.ripple); break;
            case parameter::stop: block.push_back(s.stop); break;
            case parameter::slope: block.push_back(s.slope); break;
            default: FAIL();
            }
        }
        ASSERT_EQ(blocks.set_params(block), outcome::designed);
        ASSERT_EQ(samples.set_params(block), outcome::designed);
        std::vector<double> y = x;
        const std::size_t sizes[] = {1, 7, 64, 333, 1000};
        for (std::size_t pos = 0, j = 0; pos < y.size(); ++j) {
            const std::size_t n = std::min(sizes[j % 5], y.size() - pos);
            blocks.process(n, y.data() + pos);
            pos += n;
        }
        double worst = 0, worst_sample = 0;
        for (std::size_t j = 0; j < x.size(); ++j) {
            worst = std::max(worst, std::abs(y[j] - want[j]));
            worst_sample = std::max(worst_sample, std::abs(samples.process(x[j]) - want[j]));
        }
        EXPECT_LE(worst, 1e-9 * scale) << c.name();
        EXPECT_LE(worst_sample, 1e-9 * scale) << c.name();
    }
}
