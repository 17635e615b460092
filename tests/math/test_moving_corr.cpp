/*
 * Tests the moving correlation channel, which correlates the most recent window of its source with
 * a stored reference using the factor, fft or faltung method. The window length equals the
 * reference length. A rig owns an analog_data source and a corr created on it. Each step assigns a
 * block to the source and calls set_data, which drives the corr; the corr's output for that block
 * is then read back. The tests cover worked cases, behaviour with no reference, agreement of the
 * three methods, independence from block boundaries, settings validation, an XML round trip, and
 * changes made while a device delivers on its own thread.
 */
#include "math/moving/corr.h"

#include "core/analog_data.h"
#include "core/make_child.h"
#include "support/device_rig.h"

#include <QtCore/QJsonArray>
#include <QtCore/QRandomGenerator>
#include <QtTest/QSignalSpy>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <cstring>
#include <memory>

using namespace varn;
using varn::math::moving::corr;

namespace {

using values = std::vector<double>;
// Marks samples whose window is not yet full. expect_values tests for it with isnan, since NaN
// never compares equal.
const double none = std::numeric_limits<double>::quiet_NaN();

// A source channel at `rate` with a correlation channel below it.
struct rig
{
    // Declared first so it already exists when the constructor body creates c on it.
    analog_data source;
    corr* c;

    rig(corr::methods method, const values& reference, double rate = 1000.0)
        : source(rate)
    {
        c = new corr(&source, method, false);
        // The reference sets the window: five values at 1000 Hz give values_size 5 and time 0.005
        // s.
        c->set_array_y(reference.begin(), reference.end());
    }

    // The outputs of `input` delivered in blocks of the given sizes, cycling
    // through them.
    values run(const values& input, const std::vector<size_t>& blocks = {0})
    {
        values out;
        for (size_t i = 0, b = 0; i < input.size(); ++b) {
            // A block size of 0 means the rest of the input, so the default {0} delivers
            // everything at once. Other sizes are clipped to what remains; for example, 10 inputs
            // with blocks {4} arrive as 4, 4 and 2.
            const size_t n = blocks[b % blocks.size()] ? std::min(blocks[b % blocks.size()], input.size() - i)
                                                       : input.size() - i;
            // source is reused as the buffer for every block, and set_data announces it to c. c
            // then holds one output per block sample, which is appended in order.
            source.assign(input.begin() + std::ptrdiff_t(i), input.begin() + std::ptrdiff_t(i + n));
            source.set_data(source.begin(), source.end());
            out.insert(out.end(), c->begin(), c->end());
            i += n;
        }
        return out;
    }
};

// The tolerance is relative when |want| exceeds 1 and absolute otherwise.
void expect_values(const values& got, const values& want, double tolerance, const char* what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        if (std::isnan(want[i]))
            EXPECT_TRUE(std::isnan(got[i])) << what << " sample " << i << ": " << got[i];
        else
            EXPECT_NEAR(got[i], want[i], tolerance * std::max(1.0, std::abs(want[i]))) << what << " sample " << i;
    }
}

// Values are uniform in [offset − 0.5, offset + 0.5).
values random_values(size_t n, QRandomGenerator& random, double offset = 0.0)
{
    values v(n);
    for (auto& x : v)
        x = random.generateDouble() - 0.5 + offset;
    return v;
}

} // namespace

TEST(moving_corr, small_cases)
{
    rig five(corr::factor, {1, 2, 3, 4, 5});
    EXPECT_NEAR(five.c->time(), 0.005, 1e-12);
    EXPECT_EQ(five.c->values_size(), 5);

    rig factor(corr::factor, {1, 2, 3});
    // The first two samples lack a full three-sample window. The windows 2, 4, 6 and 4, 6, 8 rise
    // linearly like 1, 2, 3, so their coefficient is 1.
    expect_values(factor.run({2, 4, 6, 8}), {none, none, 1, 1}, 1e-12, "factor");

    // Centred reference 0.5, −0.5: the next block starts with the 0.5 the
    // last sample of the previous one left.
    rig faltung(corr::faltung, {1, 0});
    // Unlike factor, faltung gives a value from the first sample: 0.5·(nothing earlier) + (−0.5)·1
    // = −0.5. After that, 0.5·1 − 0.5·1 = 0.
    expect_values(faltung.run({1, 1, 1}), {-0.5, 0, 0}, 1e-12, "faltung");
    expect_values(faltung.run({0}), {0.5}, 1e-12, "faltung carried");

    // Lag sums against the centred reference −1, 0, 1.
    rig fft(corr::fft, {1, 2, 3});
    // With blocks of two, the windows 2, 4, 6 and 4, 6, 9 give −2 + 6 = 4 and −4 + 9 = 5.
    expect_values(fft.run({2, 4, 6, 9}, {2}), {none, none, 4, 5}, 1e-12, "fft");
}

TEST(moving_corr, without_a_reference)
{
    for (auto method : {corr::fft, corr::faltung, corr::factor}) {
        // Before any reference, and with an empty one.
        for (bool set : {false, true}) {
            analog_data source(100.0);
            auto c = new corr(&source, method, false);
            if (set)
                c->set_reference(QJsonArray());
            source.assign(5, 1.0);
            source.set_data(source.begin(), source.end());
            // With no reference or an empty one, faltung yields 0 for every sample, while fft and
            // factor yield NaN.
            for (double v : *c) {
                if (method == corr::faltung)
                    EXPECT_EQ(v, 0.0);
                else
                    EXPECT_TRUE(std::isnan(v)) << method;
            }
        }
    }
}

// The Pearson coefficient three ways: factor directly, fft with coefficient
// normalisation and the mean removed, faltung divided by the energies of the
// window and the reference.
TEST(moving_corr, the_three_methods_agree_on_the_coefficient)
{
    QRandomGenerator random(7);
    const auto reference = random_values(20, random);
    auto input = random_values(300, random, 3.0);
    // The reference itself in the signal: a coefficient of 1 there.
    std::copy(reference.begin(), reference.end(), input.begin() + 100);
    // The block sizes make windows straddle block boundaries, including one-sample blocks.
    const std::vector<size_t> blocks{7, 33, 1, 64};

    rig factor(corr::factor, reference);
    const auto want = factor.run(input, blocks);
    EXPECT_NEAR(want[119], 1.0, 1e-12);

    rig fft(corr::fft, reference);
    // Only with coefficient normalization does fft reproduce factor's values.
    fft.c->set_normalization(corr::coefficient);
    expect_values(fft.run(input, blocks), want, 1e-9, "fft");

    rig faltung(corr::faltung, reference);
    const auto raw = faltung.run(input, blocks);
    double mean = 0, energy = 0;
    for (double v : reference)
        mean += v / 20;
    for (double v : reference)
        energy += (v - mean) * (v - mean);
    // Starts at the first full 20-sample window. The centred reference sums to zero, so the window
    // mean drops out of the raw sum. Dividing by the square root of both energies therefore yields
    // the Pearson coefficient.
    for (size_t k = 19; k < input.size(); ++k) {
        double a = 0, b = 0;
        for (size_t j = k - 19; j <= k; ++j)
            a += input[j] / 20;
        for (size_t j = k - 19; j <= k; ++j)
            b += (input[j] - a) * (input[j] - a);
        EXPECT_NEAR(raw[k] / std::sqrt(energy * b), want[k], 1e-9) << k;
    }
}

TEST(moving_corr, block_boundaries_do_not_change_the_output)
{
    QRandomGenerator random(9);
    const auto reference = random_values(16, random);
    const auto input = random_values(200, random, -1.0);
    for (auto method : {corr::fft, corr::faltung, corr::factor})
        for (int norm : {0, 1, 2, 3}) {
            // Blocks of 15, 16 and 17 fall around the reference length of 16. Factor must match
            // bit for bit, while fft and faltung get 1e-11 of slack.
            rig whole(method, reference), pieces(method, reference);
            whole.c->set_normalization(corr::normalizations(norm));
            pieces.c->set_normalization(corr::normalizations(norm));
            const auto want = whole.run(input);
            const auto got = pieces.run(input, {1, 15, 16, 17, 3, 50});
            expect_values(got, want, method == corr::factor ? 0.0 : 1e-11, "split");
        }
}

TEST(moving_corr, record_length_is_taken_as_overlap_length)
{
    QRandomGenerator random(4);
    const auto reference = random_values(10, random);
    const auto input = random_values(60, random);
    rig record(corr::fft, reference), overlap(corr::fft, reference);
    record.c->set_normalization(corr::record_length);
    overlap.c->set_normalization(corr::overlap_length);
    // With blocks of 25 and a reference of 10, record-length normalization produces exactly the
    // overlap-length output.
    expect_values(record.run(input, {25}), overlap.run(input, {25}), 1e-12, "record length");
}

TEST(moving_corr, settings_refuse_what_they_do_not_know)
{
    rig r(corr::fft, {1, 2});
    QSignalSpy changed(r.c, &corr::normalization_changed);
    // 4 is outside the enum, so it is ignored. The normalization stays at sum and no signal is
    // emitted, which the count of 1 below confirms.
    r.c->set_normalization(corr::normalizations(4));
    EXPECT_EQ(r.c->normalization(), corr::sum);
    EXPECT_TRUE(r.c->set_parameter("normalization", 3));
    EXPECT_EQ(r.c->normalization(), corr::coefficient);
    EXPECT_EQ(changed.count(), 1);
    // Out-of-range integers and non-numbers make set_parameter return false and leave the value
    // unchanged.
    for (const QVariant& v : {QVariant(4), QVariant(-1), QVariant("x")})
        EXPECT_FALSE(r.c->set_parameter("normalization", v)) << v.toString().toStdString();
    EXPECT_EQ(r.c->normalization(), corr::coefficient);
    EXPECT_TRUE(r.c->set_parameter("subtract_mean", false));
    EXPECT_FALSE(r.c->subtract_mean());
    // corr takes no window parameter and has no window row in its settings, since its length
    // follows the reference.
    EXPECT_FALSE(r.c->set_parameter("window", 2.0));
    const auto rows = r.c->settings();
    EXPECT_FALSE(rows.contains("20_window"));
    EXPECT_EQ(rows["20_normalization"].toObject()["value"].toInt(), 3);
    EXPECT_EQ(rows["21_subtract_mean"].toObject()["value"].toBool(), false);
}

TEST(moving_corr, survives_an_xml_round_trip)
{
    // Huge, subnormal, negative-zero and non-terminating values must keep their exact bits. memcmp
    // is used because −0.0 == 0.0 would pass EXPECT_EQ.
    const values reference{0.1, -1e300, 5e-324, 3.0, -0.0, 1.0 / 3};
    rig saved(corr::faltung, reference);
    saved.c->set_normalization(corr::overlap_length);
    saved.c->set_subtract_mean(false);
    QDomDocument doc;
    auto element = doc.createElement("channel");
    saved.c->save(element);
    // No time attribute is written; after load, the window length of 6 comes from the restored
    // reference.
    EXPECT_FALSE(element.hasAttribute("time"));

    // The loaded rig starts as fft with an empty reference, so every restored field must come from
    // the element.
    rig loaded(corr::fft, {});
    loaded.c->load(element);
    values got;
    loaded.c->get_array_y(std::back_inserter(got));
    ASSERT_EQ(got.size(), reference.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(std::memcmp(&got[i], &reference[i], sizeof(double)), 0) << i;
    EXPECT_EQ(loaded.c->method(), corr::faltung);
    EXPECT_EQ(loaded.c->normalization(), corr::overlap_length);
    EXPECT_FALSE(loaded.c->subtract_mean());
    EXPECT_EQ(loaded.c->values_size(), 6);

    // Written elsewhere: method 2 and no normalization loads with the
    // coefficient; bytes beyond the last whole double are ignored.
    auto other = doc.createElement("channel");
    other.setAttribute("method", 2);
    other.setAttribute("array_y", QString::fromLatin1(QByteArray(
        "\x3f\xf0\x00\x00\x00\x00\x00\x00\x40\x00\x00\x00\x00\x00\x00\x00\x01\x02", 18).toBase64()));
    rig third(corr::fft, {});
    third.c->load(other);
    EXPECT_EQ(third.c->method(), corr::factor);
    EXPECT_EQ(third.c->normalization(), corr::coefficient);
    // When the subtract_mean attribute is absent, it loads as true.
    EXPECT_TRUE(third.c->subtract_mean());
    got.clear();
    third.c->get_array_y(std::back_inserter(got));
    EXPECT_EQ(got, (values{1.0, 2.0}));
}

// References, methods and settings changed while a device delivers on its
// own thread. Run under the thread and address sanitizers.
TEST(moving_corr, changes_meet_no_block_half_way)
{
    varn::test::device_rig rig(1000.0);
    auto c = make_child<corr>(rig.input(), corr::fft, false);
    varn::test::delivery_thread delivery(rig.dev(), 50);
    QRandomGenerator random(2);
    for (int round = 0; round < 30; ++round) {
        // Reference lengths cycle through 0, 10, …, 60, so an empty reference returns every
        // seventh round. Methods cycle through three values and normalizations through four,
        // independently.
        const auto reference = random_values(size_t(round % 7) * 10, random);
        c->set_array_y(reference.begin(), reference.end());
        ASSERT_TRUE(delivery.wait_for(1));
        c->set_method(corr::methods(round % 3));
        c->set_normalization(corr::normalizations(round % 4));
        c->set_subtract_mean(round % 2 == 0);
        ASSERT_TRUE(delivery.wait_for(1));
        values stored;
        c->get_array_y(std::back_inserter(stored));
        // The reference must read back unchanged after the concurrent delivery and the other
        // setters.
        EXPECT_EQ(stored, reference);
    }
}
