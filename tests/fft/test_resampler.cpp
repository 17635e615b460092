#include "math/resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using varn::math::resampler;

namespace {

using chain = std::vector<std::pair<int, int>>;

// Feeds n samples of x(i) and returns what came out.
template <class F>
std::vector<float> run(resampler& r, int n, F x)
{
    std::vector<float> out;
    for (int i = 0; i < n; ++i) {
        float v = float(x(i));
        if (r.process(&v)) {
            EXPECT_EQ(v, r.get(0));
            out.push_back(v);
        }
    }
    return out;
}

} // namespace

TEST(resampler, stage_chains_divide_by_at_most_64)
{
    const std::vector<std::pair<int, chain>> cases{
        {1, {{1, 1}}},
        {10, {{10, 1}}},
        {64, {{64, 1}}},
        {65, {{65, 2}, {2, 1}}},
        {100, {{100, 2}, {2, 1}}},
        {130, {{130, 3}, {3, 1}}},
        {5000, {{5000, 79}, {79, 2}, {2, 1}}},
        {63999, {{63999, 1000}, {1000, 16}, {16, 1}}},
        // Beyond what the dependency builds: the largest chain it does.
        {64000, {{63999, 1000}, {1000, 16}, {16, 1}}},
        {0, {{1, 1}}},
    };
    resampler r(1, nullptr);
    for (const auto& [ratio, expected] : cases) {
        r.setup(ratio);
        EXPECT_EQ(r.stage_rates(), expected) << "ratio " << ratio;
    }
}

TEST(resampler, passes_frames_unchanged_before_any_setup)
{
    resampler r(1, nullptr);
    float v = 3.5f;
    EXPECT_TRUE(r.process(&v));
    EXPECT_EQ(v, 3.5f);
    EXPECT_EQ(r.get(0), 0.0f);
}

// One sample out per `ratio` in, the band below the new Nyquist kept at unit
// gain and the band above it removed, through one stage or several.
TEST(resampler, decimates_with_unit_gain_in_band_and_rejects_aliases)
{
    for (int ratio : {1, 7, 100}) {
        resampler r(1, nullptr);
        r.setup(ratio);
        const int n = ratio * 4000;
        const auto dc = run(r, n, [](int) { return 1.0; });
        EXPECT_NEAR(double(dc.size()), 4000.0, 2.0) << ratio;
        EXPECT_NEAR(dc.back(), 1.0, 1e-4) << ratio;

        // A tone at a tenth of the output band, and one above it (in cycles
        // per output sample); amplitudes from the RMS of whole periods.
        for (double f : {0.05, 0.7}) {
            if (ratio == 1 && f > 0.5)
                continue;
            r.setup(ratio);
            const auto y = run(r, n, [&](int i) { return std::sin(2.0 * std::numbers::pi * f / ratio * i); });
            double sum = 0.0;
            for (size_t i = y.size() - 2000; i < y.size(); ++i)
                sum += double(y[i]) * y[i];
            const double amplitude = std::sqrt(2.0 * sum / 2000.0);
            if (f < 0.5)
                EXPECT_NEAR(amplitude, 1.0, 1e-4) << ratio;
            else
                EXPECT_LT(amplitude, 1e-3) << ratio;
        }
    }
}
