/*
 * Checks the IIR filter channel against the filter design kit and scipy. It covers defaults and
 * settings rows, frequency responses, how kinds and types fall back, which setters rebuild the
 * design, band edges, input checks, workspace XML and state, and logged warnings. It also covers
 * block-by-block output, rate changes, and reconfiguration while a live device delivers. Responses
 * take a frequency as a fraction of the rate, so 0.1 at 1000 Hz is 100 Hz. Reference outputs come
 * either from the kit's iir::filter, given the same parameters and run in one pass, or from a
 * Python script run by the oracle helper.
 */
#include "math/filter_iir.h"

#include "core/device.h"
#include "core/device_lock.h"
#include "core/logger.h"
#include "core/make_child.h"

#include "iir/filter.h"
#include "support/device_rig.h"
#include "support/python_oracle.h"

#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>

using varn::analog_data;
using varn::math::filter_iir;
using varn::test::device_rig;

namespace {

// Gaussian noise of mean 0 and deviation 1; a fixed seed makes every call with the same seed
// repeat the same samples.
std::vector<double> noise(std::size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::normal_distribution<double> d;
    std::vector<double> x(n);
    for (auto& v : x)
        v = d(gen);
    return x;
}

// QJsonObject keys come back sorted, so the numeric prefixes of the row names fix the expected
// order.
QStringList keys(const QJsonObject& o)
{
    return o.keys();
}

// Collects the data field of each item in the type row, that is, the type values the current kind
// offers.
QList<int> type_items(const QJsonObject& settings)
{
    QList<int> data;
    for (const auto& item : settings[QStringLiteral("21_type")].toObject()[QStringLiteral("items")].toArray())
        data << item.toObject()[QStringLiteral("data")].toInt();
    return data;
}

// Reads one numeric field of a settings row, such as min or max; a missing row or field reads as
// 0.
double row(const QJsonObject& settings, const char* key, const char* field)
{
    return settings[QLatin1String(key)].toObject()[QLatin1String(field)].toDouble();
}

} // namespace

TEST(filter_iir, a_new_filter_is_a_first_order_butterworth_low_pass_at_100_hz)
{
    analog_data source(1000.0);
    filter_iir f(&source, false);
    EXPECT_EQ(f.name(), QStringLiteral("filter"));
    EXPECT_EQ(f.kind(), filter_iir::butterworth);
    EXPECT_EQ(f.type(), filter_iir::lowpass);
    EXPECT_EQ(f.order(), 1);
    // A first-order Butterworth low-pass is 3 dB down, a gain of √0.5, at its cut-off: 0.1 × 1000
    // Hz = 100 Hz.
    EXPECT_NEAR(f.response(0.1), std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(f.response(0.0), 1.0, 1e-12);

    const auto s = f.settings();
    EXPECT_EQ(keys(s), (QStringList{"00_name", "10_color", "11_scale", "20_kind", "21_type", "22_order", "23_freq"}));
    EXPECT_EQ(row(s, "23_freq", "min"), 0.001);
    // Both ends sit 0.001 Hz inside the range from 0 to 500 Hz.
    EXPECT_EQ(row(s, "23_freq", "max"), 499.999) << "no cut-off at Nyquist";
    const auto type = s[QStringLiteral("21_type")].toObject();
    EXPECT_EQ(type[QStringLiteral("data")].toInt(), int(filter_iir::lowpass));
    EXPECT_FALSE(type.contains(QStringLiteral("value")));
    EXPECT_EQ(s[QStringLiteral("20_kind")].toObject()[QStringLiteral("items")].toArray().size(), 7);

    filter_iir orphan(nullptr, false);
    EXPECT_EQ(orphan.response(0.1), 0.0) << "no design without a source";
}

TEST(filter_iir, settings_rows_follow_kind_and_type)
{
    struct expectation
    {
        filter_iir::kinds kind;
        filter_iir::types type;
        QStringList rows; // beyond "00_name" .. "23_freq"
        QList<int> types;
    };
    // These are the type values offered by chebyshev1, chebyshev2, elliptic and legendre. The
    // table shows butterworth adding 6 to 8, bessel adding 6, and rbj its own set without 2.
    const QList<int> all_but_rbj{0, 1, 2, 5};
    const expectation table[] = {
        {filter_iir::butterworth, filter_iir::bandpass, {"24_band", "25_left", "26_right"}, {0, 1, 2, 5, 6, 7, 8}},
        {filter_iir::butterworth, filter_iir::bandshelf, {"24_band", "25_left", "26_right", "27_gain"},
         {0, 1, 2, 5, 6, 7, 8}},
        {filter_iir::bessel, filter_iir::lowshelf, {"27_gain"}, {0, 1, 2, 5, 6}},
        {filter_iir::chebyshev1, filter_iir::lowpass, {"29_ripple"}, all_but_rbj},
        {filter_iir::chebyshev2, filter_iir::highpass, {"30_stop"}, all_but_rbj},
        {filter_iir::elliptic, filter_iir::bandstop, {"24_band", "25_left", "26_right", "28_slope", "29_ripple"},
         all_but_rbj},
        {filter_iir::legendre, filter_iir::bandpass, {"24_band", "25_left", "26_right"}, all_but_rbj},
        {filter_iir::rbj, filter_iir::lowpass, {"31_q"}, {0, 1, 3, 4, 5, 6, 7, 8, 9}},
        {filter_iir::rbj, filter_iir::highshelf, {"27_gain", "28_slope"}, {0, 1, 3, 4, 5, 6, 7, 8, 9}},
        {filter_iir::rbj, filter_iir::bandpass2, {"24_band", "25_left", "26_right"}, {0, 1, 3, 4, 5, 6, 7, 8, 9}},
    };
    analog_data source(1000.0);
    filter_iir f(&source, false);
    for (const auto& e : table) {
        f.set_kind(e.kind);
        f.set_type(e.type);
        const auto s = f.settings();
        QStringList want{"00_name", "10_color", "11_scale", "20_kind", "21_type", "22_order", "23_freq"};
        want << e.rows;
        EXPECT_EQ(keys(s), want) << e.kind << " " << e.type;
        EXPECT_EQ(type_items(s), e.types) << e.kind << " " << e.type;
        EXPECT_EQ(s["21_type"].toObject()["data"].toInt(), int(e.type));
        // Limits that keep the design valid: no edge at 0 Hz or Nyquist,
        // Q and the RBJ shelf slope above 0.
        if (s.contains("25_left")) {
            EXPECT_GT(row(s, "25_left", "min"), 0.0);
            EXPECT_LT(row(s, "26_right", "max"), 500.0);
        }
        if (s.contains("31_q")) {
            EXPECT_GT(row(s, "31_q", "min"), 0.0);
        }
        if (e.kind == filter_iir::rbj && s.contains("28_slope")) {
            EXPECT_GT(row(s, "28_slope", "min"), 0.0);
        }
        if (s.contains("27_gain")) {
            EXPECT_LE(row(s, "27_gain", "max"), iir::limits::max_gain);
        }
    }
}

TEST(filter_iir, a_batch_response_is_the_single_response_and_matches_scipy)
{
    const struct
    {
        double rate;
        filter_iir::types type;
        const char* btype;
        int order;
        double fc;
    } cases[] = {
        {48000.0, filter_iir::lowpass, "lowpass", 50, 1000.0},
        {1000.0, filter_iir::highpass, "highpass", 8, 50.0},
        {10.0, filter_iir::lowpass, "lowpass", 3, 0.5},
    };
    for (const auto& c : cases) {
        analog_data source(c.rate);
        filter_iir f(&source, false);
        f.set_kind(filter_iir::butterworth);
        f.set_type(c.type);
        f.set_order(c.order);
        f.set_frequency(c.fc);
        std::vector<double> x;
        // 400 normalised frequencies spaced evenly on a log scale from 1e-5 up to 0.5 (Nyquist),
        // with x_i = 1e-5 × (0.5 / 1e-5)^(i / 399).
        for (int i = 0; i < 400; ++i)
            x.push_back(1e-5 * std::pow(0.5 / 1e-5, i / 399.0));
        const std::vector<double> batch = f.response(x);
        ASSERT_EQ(batch.size(), x.size());
        // The batch form must agree bit for bit with a call made point by point.
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ(batch[i], f.response(x[i])) << c.btype << " at " << x[i];

        // scipy takes frequencies in radians per sample, hence worN = 2π x; magnitudes are printed
        // at full double precision.
        const QString script = QStringLiteral(R"(
import sys, numpy as np
from scipy.signal import butter, sosfreqz
x = np.array([float(v) for v in sys.stdin.read().split()])
sos = butter(%1, %2, btype='%3', fs=%4, output='sos')
h = sosfreqz(sos, worN=2 * np.pi * x)[1]
print('\n'.join('%.17g' % v for v in np.abs(h)))
)")
                                   .arg(c.order)
                                   .arg(c.fc, 0, 'g', 17)
                                   .arg(QLatin1String(c.btype))
                                   .arg(c.rate, 0, 'g', 17);
        const std::vector<double> scipy = varn::test::parse_numbers(varn::test::python(script, varn::test::format_numbers(x)));
        ASSERT_EQ(scipy.size(), x.size());
        for (size_t i = 0; i < x.size(); ++i) {
            const double db = 20 * std::log10(scipy[i]);
            // Below −250 dB double precision leaves no meaningful digits, so only points above it
            // are compared, in dB, to within 1e-6.
            if (db > -250) {
                EXPECT_NEAR(20 * std::log10(batch[i]), db, 1e-6) << c.btype << " order " << c.order << " at " << x[i];
            }
        }
    }

    filter_iir orphan(nullptr, false);
    EXPECT_EQ(orphan.response(std::vector<double>{0.1, 0.2}), (std::vector<double>{0.0, 0.0}));
    EXPECT_TRUE(orphan.response(std::span<const double>()).empty());
}

TEST(filter_iir, a_type_the_kind_does_not_offer_becomes_lowpass)
{
    analog_data source(1000.0);
    filter_iir f(&source, false);
    // Bandpass is set under butterworth first; rbj, whose list lacks it, then pushes the type back
    // to lowpass while showing its Q row.
    f.set_type(filter_iir::bandpass);
    f.set_kind(filter_iir::rbj);
    EXPECT_EQ(f.type(), filter_iir::lowpass);
    EXPECT_TRUE(f.settings().contains(QStringLiteral("31_q")));

    f.set_kind(filter_iir::butterworth);
    f.set_type(filter_iir::highshelf);
    f.set_kind(filter_iir::chebyshev2);
    EXPECT_EQ(f.type(), filter_iir::lowpass);
    // A fresh chebyshev2 filter is its default low-pass, so equal responses show that the fallback
    // rebuilt the design and did more than change the reported type.
    filter_iir reference(&source, true);
    reference.set_kind(filter_iir::chebyshev2);
    for (double x : {0.01, 0.1, 0.2, 0.4})
        EXPECT_EQ(f.response(x), reference.response(x));
}

TEST(filter_iir, an_rbj_low_pass_with_q_0707_is_down_to_0707_at_its_frequency_whatever_the_order)
{
    analog_data source(1000.0);
    filter_iir f(&source, false);
    f.set_kind(filter_iir::rbj);
    f.set_q(0.707);
    for (int order : {1, 7, 50}) {
        f.set_order(order);
        // With Q = 0.707 the RBJ low-pass reads 0.707 at 0.1 × 1000 = 100 Hz for orders 1, 7 and
        // 50 alike.
        EXPECT_NEAR(f.response(0.1), 0.707, 1e-12);
    }
}

TEST(filter_iir, setters_rebuild_on_a_change_beyond_1e_9_and_keep_the_state_otherwise)
{
    device_rig r(1000.0);
    auto f = varn::make_child<filter_iir>(r.input(), false);
    f->set_order(4);
    QSignalSpy changed(f, &filter_iir::changed);
    QSignalSpy frequency(f, &filter_iir::frequency_changed);
    QSignalSpy band(f, &filter_iir::band_changed);

    // The same signal through the kit in one go.
    iir::filter k(iir::family::butterworth, iir::type::lowpass);
    // Rate, order and cut-off, in the form the kit takes them for a Butterworth low-pass.
    const double block[] = {1000.0, 4, 100.0};
    k.set_params(block);
    auto x = noise(300, 1);
    auto want = x;
    k.process(want.size(), want.data());

    r.feed(std::vector<double>(x.begin(), x.begin() + 150));
    std::vector<double> got(f->begin(), f->end());
    // A change of 1e-10 Hz, under the 1e-9 threshold, counts as no change: there is no rebuild and
    // no signal, so the filter's state carries over.
    f->set_frequency(100 + 1e-10);
    EXPECT_TRUE(f->set_parameter(QStringLiteral("freq"), 100.0 + 1e-10));
    EXPECT_TRUE(f->set_parameter(QStringLiteral("gain"), 0.0));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(frequency.count(), 0);
    r.feed(std::vector<double>(x.begin() + 150, x.end()));
    got.insert(got.end(), f->begin(), f->end());
    // The two halves of 150 samples must equal the kit's single pass over 300, which holds only if
    // no set above restarted the filter.
    for (std::size_t i = 0; i < want.size(); ++i)
        ASSERT_NEAR(got[i], want[i], 1e-12) << i;

    f->set_frequency(120);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(frequency.count(), 1);
    // A real change of the cut-off is announced three ways, by changed, frequency_changed and
    // band_changed, once each.
    EXPECT_EQ(band.count(), 1);
    f->set_ripple(3);
    f->set_gain(1);
    EXPECT_EQ(changed.count(), 3) << "ripple and gain rebuild without their own signal";
    EXPECT_EQ(frequency.count(), 1);
}

TEST(filter_iir, left_and_right_move_one_edge_and_keep_the_other)
{
    analog_data source(1000.0);
    filter_iir f(&source, false);
    f.set_type(filter_iir::bandpass);
    QSignalSpy band(&f, &filter_iir::band_changed);
    // The default band-pass spans 95 to 105 Hz: centre 100, width 10.
    f.set_left(105); // not below right (105)
    EXPECT_EQ(band.count(), 0);
    EXPECT_EQ(f.frequency(), 100.0);

    f.set_left(80);
    EXPECT_EQ(f.right(), 105.0);
    EXPECT_EQ(f.left(), 80.0);
    // Moving the left edge keeps the right one, giving centre (80 + 105) / 2 = 92.5 and width 105
    // − 80 = 25.
    EXPECT_EQ(f.frequency(), 92.5);
    EXPECT_EQ(f.width(), 25.0);
    f.set_right(80); // not above left
    EXPECT_EQ(band.count(), 1);
    EXPECT_TRUE(f.set_parameter(QStringLiteral("right"), 120.0));
    EXPECT_EQ(f.left(), 80.0);
    // Right at 120 with left at 80 gives centre 100 and width 40.
    EXPECT_EQ(f.frequency(), 100.0);
    EXPECT_EQ(band.count(), 2);
}

TEST(filter_iir, every_entry_point_validates_what_it_is_given)
{
    analog_data source(1000.0);
    filter_iir f(&source, false);
    EXPECT_TRUE(f.set_parameter(QStringLiteral("order"), 4));
    EXPECT_EQ(f.order(), 4);
    // Order is held to 1..50 whether it is set directly or through set_parameter, which reports
    // success after clamping.
    f.set_order(0);
    EXPECT_EQ(f.order(), 1);
    f.set_order(99);
    EXPECT_EQ(f.order(), 50);
    EXPECT_TRUE(f.set_parameter(QStringLiteral("order"), -7));
    EXPECT_EQ(f.order(), 1);
    // The saved attribute is named fc, yet set_parameter does not accept that name.
    EXPECT_FALSE(f.set_parameter(QStringLiteral("fc"), 10.0)) << "an unknown name";
    EXPECT_TRUE(f.set_parameter(QStringLiteral("scale"), 2.0)) << "the channel's own names first";

    // NaN and infinity are ignored, leaving the defaults of 100 Hz and 10 Hz.
    f.set_frequency(std::nan(""));
    f.set_width(INFINITY);
    EXPECT_EQ(f.frequency(), 100.0);
    EXPECT_EQ(f.width(), 10.0);

    f.set_type(filter_iir::types(-3));
    EXPECT_EQ(f.type(), filter_iir::lowpass);

    // A kind outside the list is no design: blocks pass, response is 0.
    QSignalSpy changed(&f, &filter_iir::changed);
    EXPECT_TRUE(f.set_parameter(QStringLiteral("kind"), 42));
    EXPECT_EQ(f.kind(), filter_iir::undef);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(f.response(0.1), 0.0);
    source.assign({1, 2, 3});
    source.set_data(source.begin(), source.end());
    // An undefined kind passes samples through, and they come out doubled, matching the scale of 2
    // set earlier.
    EXPECT_EQ(std::vector<double>(f.begin(), f.end()), (std::vector<double>{2, 4, 6}));

    // Values the kit cannot design from are clamped, not turned into NaN.
    f.set_kind(filter_iir::rbj);
    f.set_q(-5);
    f.set_frequency(2000);
    f.set_type(filter_iir::highpass);
    // A negative Q, a cut-off of four times the 500 Hz Nyquist frequency and a change of type must
    // still give a finite response.
    EXPECT_TRUE(std::isfinite(f.response(0.3)));
}

TEST(filter_iir, workspace_xml_round_trips_and_fills_in_defaults)
{
    analog_data source(1000.0);
    filter_iir f(&source, false);
    f.set_kind(filter_iir::elliptic);
    f.set_type(filter_iir::bandstop);
    f.set_order(6);
    f.set_frequency(150);
    f.set_width(40);
    f.set_ripple(0.2);
    f.set_slope(2);
    f.set_stop(50);
    f.set_q(3);
    f.set_gain(4);

    QDomDocument doc;
    auto parent = doc.createElement(QStringLiteral("child"));
    doc.appendChild(parent);
    auto e = doc.createElement(QStringLiteral("child"));
    parent.appendChild(e);
    f.save(e);
    EXPECT_EQ(e.attribute(QStringLiteral("node")), QStringLiteral("varn::math::filter_iir"));
    EXPECT_EQ(e.attribute(QStringLiteral("width")), QStringLiteral("40"));

    filter_iir g(&source, false);
    g.load(e);
    // The XML and property names agree except for the cut-off, which is saved as fc and read as
    // the frequency property.
    for (const char* a : {"kind", "type", "order", "fc", "gain", "ripple", "stop", "q", "slope", "width"})
        EXPECT_EQ(g.property(a == std::string("fc") ? "frequency" : a), f.property(a == std::string("fc") ? "frequency" : a))
            << a;
    for (double x : {0.05, 0.15, 0.3})
        EXPECT_EQ(g.response(x), f.response(x));

    QJsonObject state;
    f.get_state(state);
    EXPECT_FALSE(state.contains(QStringLiteral("width")));
    EXPECT_EQ(state[QStringLiteral("fc")].toDouble(), 150.0);

    auto bare = doc.createElement(QStringLiteral("child"));
    // An element without attributes resets the checked values to their defaults, including stop at
    // 200 Hz.
    g.load(bare);
    EXPECT_EQ(g.kind(), filter_iir::butterworth);
    EXPECT_EQ(g.type(), filter_iir::lowpass);
    EXPECT_EQ(g.order(), 1);
    EXPECT_EQ(g.frequency(), 100.0);
    EXPECT_EQ(g.width(), 10.0);
    EXPECT_EQ(g.stop(), 200.0);
}

TEST(filter_iir, a_workspace_with_bad_values_loads_valid_ones_and_says_so)
{
    QTemporaryDir dir;
    // A logger writing into a temporary folder, so that sgn_warning can be counted.
    varn::logger::init(dir.path(), 1, varn::logger::MB, 10);
    QSignalSpy warnings(varn::logger::getInstance(), &varn::logger::sgn_warning);

    analog_data source(1000.0);
    filter_iir f(&source, false);
    QDomDocument doc;
    auto e = doc.createElement(QStringLiteral("child"));
    e.setAttribute(QStringLiteral("kind"), 3);
    e.setAttribute(QStringLiteral("type"), 99);
    e.setAttribute(QStringLiteral("order"), 77);
    e.setAttribute(QStringLiteral("fc"), QStringLiteral("nan"));
    e.setAttribute(QStringLiteral("stop"), QStringLiteral("lots"));
    // Kind 3 is valid (chebyshev2). Type 99, order 77, a NaN fc and a non-numeric stop are
    // replaced by lowpass, 50, 100 and 200, and each adds one warning, four in all.
    f.load(e);
    EXPECT_EQ(f.kind(), filter_iir::chebyshev2);
    EXPECT_EQ(f.type(), filter_iir::lowpass);
    EXPECT_EQ(f.order(), 50);
    EXPECT_EQ(f.frequency(), 100.0);
    EXPECT_EQ(f.stop(), 200.0);
    EXPECT_EQ(warnings.count(), 4);

    // A design that double precision cannot hold: a pass-through and a line.
    warnings.clear();
    f.set_order(2);
    analog_data fast(1e5);
    filter_iir g(&fast, false);
    g.set_kind(filter_iir::chebyshev2);
    g.set_order(2);
    g.set_stop(200);
    // A chebyshev2 of order 2 with a 10 Hz cut-off at 100 kHz, a fraction of 1e-4, cannot be
    // designed in doubles. After these sets one warning is logged and the filter passes the
    // signal, so the gain is exactly 1.
    g.set_frequency(10);
    ASSERT_EQ(warnings.count(), 1);
    EXPECT_TRUE(warnings.at(0).at(1).toString().contains(QStringLiteral("passes the signal unchanged")));
    EXPECT_EQ(g.response(1e-4), 1.0);
    varn::logger::close();
}

TEST(filter_iir, filters_block_by_block_like_the_kit_and_restarts_on_a_rate_change)
{
    device_rig r(1000.0);
    auto f = varn::make_child<filter_iir>(r.input(), false);
    f->set_kind(filter_iir::elliptic);
    f->set_order(12);
    f->set_ripple(0.001);
    f->set_slope(0);
    f->set_frequency(50);

    iir::filter k(iir::family::elliptic, iir::type::lowpass);
    // Rate, order, cut-off, ripple and slope for the kit's elliptic low-pass, matching the setters
    // above.
    const double block[] = {1000.0, 12, 50.0, 0.001, 0.0};
    k.set_params(block);
    auto x = noise(1000, 2);
    auto want = x;
    k.process(want.size(), want.data());
    std::vector<double> got;
    // Block sizes cycle through 1, 7, 64, 200 and 333, or 605 samples a cycle; the last block is
    // cut to 123 so the total is 1000.
    const std::size_t sizes[] = {1, 7, 64, 200, 333};
    for (std::size_t pos = 0, j = 0; pos < x.size(); ++j) {
        const std::size_t n = std::min(sizes[j % 5], x.size() - pos);
        r.feed(std::vector<double>(x.begin() + std::ptrdiff_t(pos), x.begin() + std::ptrdiff_t(pos + n)));
        got.insert(got.end(), f->begin(), f->end());
        pos += n;
    }
    ASSERT_EQ(got.size(), want.size());
    // Agreement to 1e-12 across uneven blocks shows that the filter keeps its state from one block
    // to the next.
    for (std::size_t i = 0; i < want.size(); ++i)
        ASSERT_NEAR(got[i], want[i], 1e-12) << i;

    // The source's new rate reaches the design, which starts from rest.
    r.input()->set_rate(2000.0);
    EXPECT_EQ(f->get_rate(), 2000.0);
    const double at_new_rate[] = {2000.0, 12, 50.0, 0.001, 0.0};
    k.set_params(at_new_rate);
    // After the rate change the response matches the kit redesigned at 2000 Hz.
    EXPECT_EQ(f->response(0.01), std::abs(k.response(0.01)));
    auto y = noise(64, 3);
    auto y_want = y;
    k.process(y_want.size(), y_want.data());
    r.feed(y);
    for (std::size_t i = 0; i < y.size(); ++i)
        ASSERT_NEAR((*f)[i], y_want[i], 1e-12) << i;

    // The FFT engine's pre-filter at exactly half the rate passes the block.
    auto hidden = varn::make_child<filter_iir>(r.input(), true);
    hidden->set_kind(filter_iir::elliptic);
    hidden->set_order(12);
    hidden->set_ripple(0.001);
    hidden->set_slope(0);
    // A cut-off of 1000 Hz is exactly Nyquist at the new 2000 Hz rate; the output must equal the
    // input sample for sample.
    hidden->set_frequency(1000.0);
    r.feed(y);
    EXPECT_EQ(std::vector<double>(hidden->begin(), hidden->end()), y);
}

// Run under the thread and address sanitizers.
TEST(filter_iir_concurrency, kind_type_and_order_change_while_a_live_device_delivers_blocks)
{
    device_rig rig(10000.0, 2);
    const auto inputs = rig.channels();
    std::vector<filter_iir*> filters;
    for (auto in : inputs) {
        filters.push_back(varn::make_child<filter_iir>(in, false));
        filters.push_back(varn::make_child<filter_iir>(filters.back(), true));
    }
    // Blocks keep arriving on another thread while the loop below reconfigures filters on this
    // one.
    varn::test::delivery_thread delivery(rig.dev(), 256);

    std::mt19937 gen(7);
    for (int round = 0; round < 60; ++round) {
        auto f = filters[std::size_t(round) % filters.size()];
        // The draws also reach type values the chosen kind does not offer, and frequencies run
        // from 0 to 5999 Hz, past the 5000 Hz Nyquist frequency. Fallback and clamping therefore
        // run while blocks are delivered.
        f->set_kind(filter_iir::kinds(gen() % 8));
        f->set_type(filter_iir::types(gen() % 10));
        // Every tenth round uses the maximum order of 50; the others pick 1 to 12.
        f->set_order(round % 10 == 0 ? 50 : int(gen() % 12) + 1);
        f->set_frequency(double(gen() % 6000));
        f->set_parameter(QStringLiteral("band"), double(gen() % 500));
        f->reset();
        (void)f->response(0.1);
        (void)f->settings();
        // Rounds 14, 29, 44 and 59 replace the oldest filter with a new one, created with the flag
        // true on the even rounds.
        if (round % 15 == 14) {
            // A filter comes and another goes, as views and scripts do; the
            // hidden child of a deleted filter goes with it.
            auto in = inputs[std::size_t(round / 15) % inputs.size()];
            auto added = varn::make_child<filter_iir>(in, round % 2 == 0);
            added->set_order(8);
            delete filters.front();
            filters.erase(filters.begin());
            filters.push_back(added);
            // Deleting a filter also deletes the filters below it, so any pointer no longer found
            // among the inputs' descendants is dropped. The pointer is only compared, never used.
            std::erase_if(filters, [&](filter_iir* x) {
                return std::none_of(inputs.begin(), inputs.end(),
                                    [&](analog_data* in) { return in->findChildren<filter_iir*>().contains(x); });
            });
        }
        ASSERT_TRUE(delivery.wait_for(1));
        // The outputs are read under the device lock, and every sample must be finite.
        varn::device_lock lock(&rig.dev());
        for (auto x : filters)
            for (double v : *x)
                ASSERT_TRUE(std::isfinite(v));
    }
}
