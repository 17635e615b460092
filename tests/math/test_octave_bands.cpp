/*
 * Tests the octave-band channel octv, which is built on a device input and iterated as pairs of
 * centre frequency and level. The tests check centres for base-two and base-ten ratios at several
 * fractions, the spec child that octv creates below the input, the limits its range setters keep,
 * and that a tone's level lands in the expected band.
 */
#include "math/octv.h"

#include "math/spec.h"
#include "support/device_rig.h"
#include "support/python_oracle.h"
#include "support/signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using varn::math::octv;
using varn::test::device_rig;
using varn::test::sine;

namespace {

std::vector<double> centres(const octv& o)
{
    std::vector<double> c;
    for (const auto& band : o)
        c.push_back(band.first);
    return c;
}

// Centres are compared to within 1e-9 relative.
void expect_centres(const std::vector<double>& actual, const std::vector<double>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-9 * expected[i]) << i;
}

} // namespace

TEST(octv, default_octaves_and_the_spectrum_they_ask_for)
{
    device_rig rig(25600.0);
    octv o(rig.input());
    // The default is full octaves halving down from 1000 Hz to 1000/2^7 = 7.8125 Hz, with band
    // edges a factor √2 either side of each centre. Index 8 is one past the last band, and there
    // left and right both return 0.
    expect_centres(centres(o), {7.8125, 15.625, 31.25, 62.5, 125, 250, 500, 1000});
    EXPECT_NEAR(o.left(0), 7.8125 / std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(o.right(7), 1000 * std::sqrt(2.0), 1e-9);
    EXPECT_EQ(o.left(8), 0.0);
    EXPECT_EQ(o.right(8), 0.0);
    // The spec child's frequency, 1414.21 ≈ 1000·√2, is the upper edge of the top band.
    auto s = rig.input()->findChild<varn::math::spec*>();
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(s->frequency(), 1414.21, 0.01);
    EXPECT_NEAR(s->resolution(), 1.1049, 1e-3);
    EXPECT_EQ(s->window(), varn::math::fft::blackman);

    o.set_fraction(octv::one_third);
    std::vector<double> third;
    // One-third-octave centres are 1000·2^((x − 30)/3) for x from 10 to 30, which runs from about
    // 9.84 Hz up to 1000 Hz.
    for (int x = 10; x <= 30; ++x)
        third.push_back(1000 * std::exp2((x - 30) / 3.0));
    expect_centres(centres(o), third);
}

TEST(octv, base_ten_centres_follow_iec_61260)
{
    device_rig rig(25600.0);
    octv o(rig.input());
    o.set_ratio(octv::ten);
    // G = 10^0.3. Odd fractions b put centres at 1000·G^((x − 30)/b), and even ones put them
    // halfway between. A band is printed when it overlaps (lo, hi), and a 0 ends each case.
    const char* script = R"(
G = 10 ** 0.3
for b, lo, hi in ((1, 2000, 8000), (3, 10, 1024), (6, 10, 1024), (12, 100, 200)):
    for x in range(-200, 200):
        c = 1000 * G ** ((x - 30) / b) if b % 2 else 1000 * G ** ((2 * x - 59) / (2 * b))
        if hi > c * G ** (-1 / (2 * b)) and c * G ** (1 / (2 * b)) > lo:
            print(c)
    print(0)
)";
    const auto oracle = varn::test::parse_numbers(varn::test::python(QString::fromUtf8(script)));
    struct
    {
        octv::fractions fraction;
        double minimum, maximum;
    } const cases[] = {{octv::one, 2000, 8000}, {octv::one_third, 10, 1024}, {octv::one_sixth, 10, 1024},
                       {octv::one_twelwe, 100, 200}};
    auto next = oracle.begin();
    for (const auto& c : cases) {
        // The 0 separators split the oracle output into one list per case; end + 1 steps past each
        // separator.
        const auto end = std::find(next, oracle.end(), 0.0);
        o.set_fraction(c.fraction);
        o.set_maximum(c.maximum);
        o.set_minimum(c.minimum);
        expect_centres(centres(o), std::vector<double>(next, end));
        next = end + 1;
    }
    o.set_fraction(octv::one);
    o.set_maximum(8000);
    o.set_minimum(2000);
    // In base ten, the full octave below 2000 Hz is centred at 1000·G ≈ 1995.26 Hz. Its lower edge
    // is 1995.26/10^0.15 ≈ 1412.5 Hz.
    EXPECT_NEAR(o.front().first, 1995.26, 0.01);
    EXPECT_NEAR(o.left(0), 1412.5, 0.1);
}

TEST(octv, range_setters_refuse_what_is_out_of_range)
{
    device_rig rig(2000.0);
    octv o(rig.input());
    // Neither 0.1 nor 0.5 is taken: the minimum stays 10 and the maximum stays 1024. A maximum
    // above the source rate is limited to 2000.
    o.set_minimum(0.1);
    EXPECT_EQ(o.minimum(), 10.0);
    o.set_maximum(0.5);
    EXPECT_EQ(o.maximum(), 1024.0);
    o.set_maximum(5000.0);
    EXPECT_EQ(o.maximum(), 2000.0) << "limited to the source rate";
}

TEST(octv, a_tone_lands_in_its_band)
{
    device_rig rig(4096.0);
    octv o(rig.input());
    auto s = rig.input()->findChild<varn::math::spec*>();
    ASSERT_NE(s, nullptr);
    // One spectrum frame spans rate/resolution samples. Two frames are fed first so the spectrum
    // has data before the looks are compared.
    const size_t frame = size_t(4096.0 / s->resolution());
    rig.feed(sine(2 * frame, 4096.0, 240.0, 1.0));
    ASSERT_EQ(o.size(), 8u);
    for (auto look : {octv::amplitude, octv::rms}) {
        o.set_look(look);
        rig.feed(sine(frame, 4096.0, 240.0, 1.0, 0.0, 2 * frame));
        const auto loudest = std::max_element(o.begin(), o.end(), [](auto& a, auto& b) { return a.second < b.second; });
        // 240 Hz lies in the 250 Hz band, whose edges are about 176.8 and 353.6 Hz. o[4] is the
        // 125 Hz band, which must be more than 100 times quieter.
        EXPECT_EQ(loudest->first, 250.0) << look;
        EXPECT_GT(loudest->second, 100 * o[4].second) << look;
    }
}
