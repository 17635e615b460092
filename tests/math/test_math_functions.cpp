/*
 * Checks the mathFunctions decibel conversions, statistics and convolution in two ways. The first
 * test uses small hand-worked inputs with known results. The second uses seeded random data and
 * compares against the same quantities computed by numpy and scipy in a Python process, which
 * reads the samples as text.
 */
#include "math/mathFunctions.h"
#include "support/python_oracle.h"

#include <QtCore/QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>

using varn::math::mathFunctions;

namespace {

// Divides by |b| only when it exceeds 1, so values near zero are judged by absolute error. For
// example, a = 1e-12 and b = 0 give 1e-12 rather than infinity.
double rel_diff(double a, double b)
{
    return std::abs(a - b) / std::max(1.0, std::abs(b));
}

} // namespace

TEST(math_functions, worked_examples)
{
    // dB(1, 10) = 20·log10(10/1) and dB(2, 1) = 20·log10(1/2) ≈ −6.0206, so the second argument is
    // the numerator; unit(1, 20) inverts it as 1·10^(20/20) = 10.
    EXPECT_NEAR(mathFunctions::dB(1, 10), 20.0, 1e-12);
    EXPECT_NEAR(mathFunctions::unit(1, 20), 10.0, 1e-12);
    EXPECT_NEAR(mathFunctions::dB(2, 1), -6.0206, 1e-4);
    EXPECT_TRUE(std::isinf(mathFunctions::dB(0, 1)));

    // Full-length convolution gives 3 + 3 − 1 = 5 outputs. For example, the third is 1·0.5 + 2·1 +
    // 3·0 = 2.5, and the fourth is 2·0.5 + 3·1 = 4.
    EXPECT_EQ(mathFunctions::faltung({1, 2, 3}, {0, 1, 0.5}), (std::vector<double>{0, 1, 2.5, 4, 1.5}));
    EXPECT_TRUE(mathFunctions::faltung({}, {}).empty());

    const std::vector<double> four{1, 2, 3, 4};
    // This is bias-corrected excess kurtosis, as scipy computes with bias=False. Fewer than four
    // samples give exactly 0.
    EXPECT_NEAR(mathFunctions::kurt(four.begin(), four.end()), -1.2, 1e-12);
    EXPECT_EQ(mathFunctions::kurt(four.begin(), four.begin() + 3), 0.0);

    const std::vector<double> v{2, 4, 4, 4, 5, 5, 7, 9};
    // Sample variance divides by n − 1. The squared deviations from the mean 5 are 9, 1, 1, 1, 0,
    // 0, 4 and 16, which sum to 32, and 32 is divided by 7. A single sample yields NaN.
    EXPECT_NEAR(mathFunctions::var(v.begin(), v.end()), 32.0 / 7.0, 1e-12);
    EXPECT_EQ(mathFunctions::mean(v.begin(), v.end()), 5.0);
    EXPECT_NEAR(mathFunctions::rms(v.begin(), v.end()), std::sqrt(232.0 / 8.0), 1e-12);
    EXPECT_EQ(mathFunctions::squared_sum(v.begin(), v.end()), 232.0);
    EXPECT_TRUE(std::isnan(mathFunctions::var(v.begin(), v.begin() + 1)));

    const std::vector<double> m{3, 7, 7, 1};
    EXPECT_EQ(mathFunctions::max(m.begin(), m.end()), 7.0);
    EXPECT_EQ(mathFunctions::min(m.begin(), m.end()), 1.0);
    EXPECT_EQ(mathFunctions::sqrMod({3.0, -4.0}), 25.0);

    const std::vector<double> none;
    // Empty ranges give 0 rather than NaN.
    EXPECT_EQ(mathFunctions::mean(none.begin(), none.end()), 0.0);
    EXPECT_EQ(mathFunctions::rms(none.begin(), none.end()), 0.0);
    EXPECT_EQ(mathFunctions::squared_sum(none.begin(), none.end()), 0.0);
}

TEST(math_functions, agree_with_numpy_and_scipy_on_random_data)
{
    // A fixed seed makes the data, and so any failure, reproducible.
    QRandomGenerator rng(20261214);
    const std::vector<size_t> sizes{4, 5, 17, 1000, 100000};
    std::vector<double> ours;
    QByteArray input;
    for (size_t n : sizes) {
        std::vector<double> x(n);
        for (auto& s : x)
            s = rng.generateDouble() * 20.0 - 7.0 + (rng.generateDouble() < 0.01 ? 50.0 : 0.0);
        // Each size is written as a count line followed by its numbers; the script uses the count
        // to find where the next block begins.
        input += QByteArray::number(qulonglong(n)) + '\n' + varn::test::format_numbers(x);
        ours.push_back(mathFunctions::mean(x.begin(), x.end()));
        ours.push_back(mathFunctions::var(x.begin(), x.end()));
        ours.push_back(mathFunctions::rms(x.begin(), x.end()));
        ours.push_back(mathFunctions::kurt(x.begin(), x.end()));
        ours.push_back(mathFunctions::max(x.begin(), x.end()));
        ours.push_back(mathFunctions::min(x.begin(), x.end()));
        ours.push_back(mathFunctions::squared_sum(x.begin(), x.end()));
        const std::vector<double> h(x.begin(), x.begin() + 3);
        // Convolves up to the first 50 samples with the first three as the kernel. Sizes start at
        // 4, so three samples always exist. For n = 4 this gives 4 + 3 − 1 = 6 values.
        const auto conv = mathFunctions::faltung(std::vector<double>(x.begin(), x.begin() + std::min<size_t>(n, 50)), h);
        ours.insert(ours.end(), conv.begin(), conv.end());
    }
    // The script prints one value per line in the same order the results were pushed into ours, so
    // the two lists line up index by index. Printing repr(float) keeps full double precision.
    const auto expected = varn::test::parse_numbers(varn::test::python(QStringLiteral(R"(
import sys, numpy as np
from scipy.stats import kurtosis
data = sys.stdin.read().split()
i = 0
while i < len(data):
    n = int(data[i]); x = np.array([float(v) for v in data[i+1:i+1+n]]); i += 1 + n
    out = [x.mean(), x.var(ddof=1), np.sqrt(np.mean(x*x)), kurtosis(x, bias=False), x.max(), x.min(), np.sum(x*x)]
    out += list(np.convolve(x[:50], x[:3]))
    for v in out: print(repr(float(v)))
)"), input));
    // A count mismatch means the two orders diverged, so comparing further would pair the wrong
    // values.
    ASSERT_EQ(expected.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_LT(rel_diff(ours[i], expected[i]), 1e-9) << "value " << i << ": " << ours[i] << " vs " << expected[i];
}
