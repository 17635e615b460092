/*
 * Tests corr, which correlates two channels over a range of lags. The static calculate is first
 * checked on small hand-worked vectors, then on inputs it must refuse, then on random vectors
 * against a numpy reference run through a Python helper. Finally corr runs as a node on a
 * two-input device_rig, where its frame sizes, parameter checks and the peak found for a delayed
 * copy are tested. Each result holds one value per lag of x. Outside circular mode, the y window
 * is cut short where x runs out.
 */
#include "math/fftw/corr.h"
#include "math/fftw/idle.h"


#include "support/device_rig.h"
#include "support/python_oracle.h"

#include <QtCore/QRandomGenerator>

#include <algorithm>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using varn::math::fftw::corr;

namespace {

using values = std::vector<double>;

// An expected NaN must be matched by a NaN. Other values must agree to 1e-12, scaled by their
// magnitude once it exceeds 1.
void expect_values(const values& got, const values& want, const char* what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        if (std::isnan(want[i]))
            EXPECT_TRUE(std::isnan(got[i])) << what << " lag " << i << ": " << got[i];
        else
            EXPECT_NEAR(got[i], want[i], 1e-12 * std::max(1.0, std::abs(want[i]))) << what << " lag " << i;
    }
}

// Uniform values in [-1, 1) plus an offset, so the means are nonzero and removing them changes the
// results. The fixed seeds make every run identical.
values random_values(size_t n, QRandomGenerator& random, double offset)
{
    values v(n);
    for (auto& x : v)
        x = random.generateDouble() * 2.0 - 1.0 + offset;
    return v;
}

} // namespace

TEST(correlation, small_vectors_give_the_lag_sums_and_their_normalisations)
{
    const double nan = std::nan("");
    // Lag i sums x[i+k]*y[k] over the overlap: x={1,2,3} and y={1,1,1} give 6, 2+3=5 and 3.
    // overlap_length divides by the overlap counts 3, 2, 1, giving 2, 2.5, 3. record_length
    // divides by max(n, m)=3. The unknown normalization 7 falls back to the plain sum.
    struct
    {
        const char* name;
        values x, y;
        bool circular;
        int normalization;
        bool subtract_mean;
        values want;
    } cases[]{
        {"sum", {1, 2, 3}, {1, 1, 1}, false, corr::sum, false, {6, 5, 3}},
        {"overlap length", {1, 2, 3}, {1, 1, 1}, false, corr::overlap_length, false, {2, 2.5, 3}},
        {"record length", {1, 2, 3}, {1, 1, 1}, false, corr::record_length, false, {2, 5.0 / 3, 1}},
        {"unknown normalisation sums", {1, 2, 3}, {1, 1, 1}, false, 7, false, {6, 5, 3}},
        {"shorter y", {1, 2, 3, 4}, {1, -1}, false, corr::sum, false, {-1, -1, -1, 4}},
        {"circular", {1, 2, 3}, {1, 0, 0}, true, corr::sum, false, {1, 2, 3}},
        {"circular wraps", {1, 2, 3}, {0, 1, 0}, true, corr::sum, false, {2, 3, 1}},
        // One overlapping sample has no variance; the coefficient is NaN.
        {"pearson of itself", {1, 2, 3, 4}, {1, 2, 3, 4}, false, corr::coefficient, true, {1, 1, 1, nan}},
        {"no variance", {2, 2, 2}, {1, 3, 2}, false, corr::coefficient, true, {nan, nan, nan}},
        // Uncentred: the cosine of the windows, a single sample gives ±1.
        {"cosine", {1, 2, 3}, {-1, 1, 1}, false, corr::coefficient, false,
         {4 / std::sqrt(14.0 * 3), 1 / std::sqrt(13.0 * 2), -1}},
    };
    for (const auto& c : cases)
        expect_values(corr::calculate(c.x, c.y, c.circular, c.normalization, c.subtract_mean), c.want, c.name);
}

TEST(correlation, refuses_what_it_cannot_correlate)
{
    // An empty x or y gives an empty result. Circular mode with unequal lengths throws
    // invalid_argument.
    EXPECT_TRUE(corr::calculate({}, {1, 2}, false, corr::sum, false).empty());
    EXPECT_TRUE(corr::calculate({1, 2}, {}, true, corr::coefficient, true).empty());
    try {
        corr::calculate({1, 2, 3, 4}, {1, 2, 3, 4, 5}, true, corr::sum, false);
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Circular correlation requires equal frame lengths");
    }
}

// Random vectors against direct sums per lag and numpy's corrcoef of the
// overlapping windows, every normalisation, both modes, with and without the
// mean removed.
TEST(correlation, random_vectors_agree_with_direct_sums_and_corrcoef)
{
    QRandomGenerator random(17);
    // The linear case uses unequal lengths of 50 and 37. Circular needs equal lengths, so it uses
    // two 40-sample vectors.
    const size_t n = 50, m = 37;
    const auto x = random_values(n, random, 0.7);
    const auto y = random_values(m, random, -0.3);
    const values xc(x.begin(), x.begin() + 40), yc = random_values(40, random, 0.2);

    // The four vectors are joined in the order the script slices them: 50, 37, 40 and the last 40.
    values got, input = x;
    input.insert(input.end(), y.begin(), y.end());
    input.insert(input.end(), xc.begin(), xc.end());
    input.insert(input.end(), yc.begin(), yc.end());
    // The loop nesting matches the script's, so both sequences line up. Norm 1 divides by max(n,
    // m), norm 2 by the overlap, and norm 3 is the coefficient.
    for (bool circular : {false, true})
        for (bool subtract : {false, true})
            for (int norm = 0; norm < 4; ++norm) {
                const auto r = circular ? corr::calculate(xc, yc, true, norm, subtract)
                                        : corr::calculate(x, y, false, norm, subtract);
                got.insert(got.end(), r.begin(), r.end());
            }
    const auto want = varn::test::parse_numbers(varn::test::python(QStringLiteral(R"(
import sys, numpy as np
d = np.array(sys.stdin.read().split(), dtype=float)
x, y, xc, yc = d[:50], d[50:87], d[87:127], d[127:]
def lags(x, y, circular, norm, subtract):
    if subtract: x, y = x - x.mean(), y - y.mean()
    n, m = len(x), len(y)
    out = []
    for i in range(n):
        xw = np.roll(x, -i) if circular else x[i:i + min(m, n - i)]
        yw = y[:len(xw)]
        c = len(xw)
        g = np.dot(xw, yw)
        if norm == 1: g /= max(n, m)
        elif norm == 2: g /= c
        elif norm == 3:
            if subtract: g = np.corrcoef(xw, yw)[0, 1] if c > 1 else np.nan
            else: g = g / np.sqrt(np.dot(xw, xw) * np.dot(yw, yw))
        out.append(g)
    return out
for circular in (False, True):
    for subtract in (False, True):
        for norm in range(4):
            for v in (lags(xc, yc, True, norm, subtract) if circular else lags(x, y, False, norm, subtract)):
                print(repr(v))
)"), varn::test::format_numbers(input)));
    expect_values(got, want, "random");
}

TEST(correlation, frames_of_half_a_second)
{
    varn::test::device_rig rig(1000, 2);
    // At 1000 samples per second, 0.5 s gives 500 lags. Each FFT frame is 1000 points, 500 of them
    // zeros, and the resolution is 1/1000 s.
    corr c(rig.input(0), rig.input(1), QJsonObject{{"time", 0.5}, {"normalization", 3}, {"subtract_mean", true}});
    EXPECT_EQ(c.n(), 500u);
    EXPECT_EQ(c.size(), 500u);
    EXPECT_EQ(c.fft0()->frame_length(), 1000u);
    EXPECT_EQ(c.fft0()->zeros(), 500u);
    EXPECT_EQ(c.fft0()->ratio(), 1u);
    EXPECT_DOUBLE_EQ(c.resolution(), 0.001);
    EXPECT_EQ(c.normalization(), corr::coefficient);
    EXPECT_TRUE(c.subtract_mean());
    const auto config = c.config();
    EXPECT_EQ(config["zeros"].toDouble(), 500.0);
    EXPECT_EQ(config["normalization"].toInt(), 3);

    // normalization accepts only the integers 0 to 3, so 4, 1.5, "x" and -1 are all refused and
    // the value is kept. correlation_mode accepts 0 or 1, where 1 is circular.
    for (const QVariant& v : {QVariant(4), QVariant(1.5), QVariant("x"), QVariant(-1)})
        EXPECT_FALSE(c.set_parameter("normalization", v)) << v.toString().toStdString();
    EXPECT_EQ(c.normalization(), corr::coefficient);
    EXPECT_FALSE(c.set_parameter("correlation_mode", 2));
    EXPECT_TRUE(c.set_parameter("correlation_mode", 1));
    EXPECT_EQ(c.mode(), corr::circular);
    EXPECT_TRUE(c.set_parameter("subtract_mean", false));
    EXPECT_FALSE(c.subtract_mean());
    const auto keys = c.parameter_keys();
    EXPECT_EQ(keys.last().toString(), QStringLiteral("subtract_mean"));
    EXPECT_EQ(c.parameter("normalization")["items"].toArray().size(), 4);
}

// Channel 0 is channel 1 delayed by 37 samples: x0[j + 37] = x1[j], the
// peak is at lag 37. Several frames per block, so the frames must pair by
// their time.
TEST(correlation, a_delayed_copy_peaks_at_its_delay)
{
    QRandomGenerator random(23);
    const auto noise = random_values(3037, random, 0.0);
    // delayed is noise[0..3000) and original is noise[37..3037), so delayed[j+37] equals
    // original[j].
    const values delayed(noise.begin(), noise.begin() + 3000);
    const values original(noise.begin() + 37, noise.end());
    varn::test::device_rig rig(1000, 2);
    corr c(rig.input(0), rig.input(1), QJsonObject{{"time", 0.2}, {"normalization", 3}, {"subtract_mean", true}});
    int updates = 0;
    QObject::connect(&c, &corr::changed, &c, [&] { ++updates; }, Qt::DirectConnection);
    rig.feed({delayed, original}, 1000);
    // 3000 samples per channel in 0.2 s frames of 200 samples make 15 frames, one changed signal
    // each.
    EXPECT_EQ(updates, 15);
    ASSERT_EQ(c.size(), 200u);
    EXPECT_EQ(std::max_element(c.begin(), c.end()) - c.begin(), 37);
    EXPECT_GT(c[37], 0.9);
    // The next lag down stays far below the peak, so the maximum is sharp.
    EXPECT_LT(std::abs(c[36]), 0.4);
}
