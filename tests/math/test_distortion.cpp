#include "math/filter_iir.h"
#include "math/instant/thd.h"
#include "math/moving/thd.h"
#include "support/device_rig.h"
#include "support/log_capture.h"
#include "support/python_oracle.h"
#include "support/signals.h"

#include <QtCore/QJsonDocument>
#include <QtTest/QSignalSpy>
#include <QtXml/QDomDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace varn;
using varn::math::filter_iir;
using varn::test::feed;
using varn::test::sine;
namespace instant = varn::math::instant;
namespace moving = varn::math::moving;

namespace {

using range = std::vector<double>;

// The analysis filter below `parent` and the harmonic band-pass and
// band-stop below it.
struct chain
{
    filter_iir* a = nullptr;
    filter_iir* b = nullptr;
    filter_iir* c = nullptr;
};

chain filters_below(QObject& parent)
{
    chain f;
    const auto top = parent.findChildren<filter_iir*>(Qt::FindDirectChildrenOnly);
    if (top.size() != 1)
        return f;
    f.a = top[0];
    for (auto x : f.a->findChildren<filter_iir*>(Qt::FindDirectChildrenOnly))
        (x->type() == filter_iir::bandstop ? f.c : f.b) = x;
    return f;
}

// 100 Hz plus 10 % of its third harmonic.
range distorted(size_t count, double rate)
{
    range x = sine(count, rate, 100.0);
    const range h = sine(count, rate, 300.0, 0.1);
    for (size_t i = 0; i < count; ++i)
        x[i] += h[i];
    return x;
}

} // namespace

// The same chain in scipy (Butterworth sections of the same order and band
// edges, RMS over N samples): the block measurement's windows and the
// sliding channel's samples both agree with it, also after a restart with a
// delay. Once the filters have settled the result is the band-power ratio of
// the signal, 1 / 0.1 = 1000 %.
TEST(distortion, block_and_sliding_agree_with_scipy)
{
    constexpr double rate = 10000.0;
    constexpr size_t n = 1000;
    const range x = distorted(20000, rate);
    const QByteArray script = QStringLiteral(R"(
import sys, numpy as np
from scipy import signal
v = np.array(sys.stdin.read().split(), dtype=float)
fs, order, f, h, lo, hi, t, N = v[:8]
x = v[8:]
order, h, N = int(order), int(h), int(N)
ac, aw = (f*lo + f*hi)/2, f*hi*(1 + t) - f*lo*(1 - t)
bc, bw = (h*f + f)/2, h*f*(1 + t) - f*(1 - t)
A = signal.butter(order, [ac - aw/2, ac + aw/2], 'bandpass', fs=fs, output='sos')
B = signal.butter(order, [bc - bw/2, bc + bw/2], 'bandpass', fs=fs, output='sos')
C = signal.butter(order, [bc - bw/2, bc + bw/2], 'bandstop', fs=fs, output='sos')
a = signal.sosfilt(A, x)
def sliding(y):
    s = np.concatenate(([0.0], np.cumsum(y*y)))
    return np.sqrt((s[N:] - s[:-N]) / N)
for r in sliding(signal.sosfilt(B, a)) / sliding(signal.sosfilt(C, a)) * 100:
    print(repr(r))
)").toUtf8();
    range input{rate, 4, 100, 1, 0.5, 10, 0.05, double(n)};
    input.insert(input.end(), x.begin(), x.end());
    // scipy[j]: the ratio over the window that ends at sample j + N − 1.
    const range scipy = varn::test::parse_numbers(varn::test::python(QString::fromUtf8(script), varn::test::format_numbers(input)));
    ASSERT_EQ(scipy.size(), x.size() - n + 1);
    auto expected = [&](size_t last) { return scipy[last - (n - 1)]; };

    analog_data source(rate);
    instant::thd block(&source, QJsonObject{{QStringLiteral("time"), 0.1}, {QStringLiteral("order"), 4}});
    auto sliding = new moving::thd(&source, false);
    ASSERT_TRUE(sliding->set_parameter(QStringLiteral("order"), 4));
    sliding->set_time(0.1);
    std::vector<std::pair<size_t, double>> results;
    size_t end = 0;
    QObject::connect(&block, &instant::value::changed, [&](double v) { results.emplace_back(end, v); });
    for (size_t pos = 0; pos < x.size(); pos += n) {
        if (pos == 10 * n) {
            // 305 samples skipped: the windows now end at ...304.
            block.stop();
            ASSERT_TRUE(block.start(0.0305));
        }
        source.assign(x.begin() + std::ptrdiff_t(pos), x.begin() + std::ptrdiff_t(pos + n));
        end = pos + n - 1;
        source.set_data(source.begin(), source.end());
        for (size_t i = 0; i < n; ++i) {
            if (pos + i >= n - 1) {
                ASSERT_NEAR((*sliding)[i], expected(pos + i), expected(pos + i) * 1e-6) << pos + i;
            }
        }
    }
    ASSERT_EQ(results.size(), 19u);
    for (auto [last, v] : results) {
        if (last >= 10 * n)
            last -= n - 305;
        EXPECT_NEAR(v, expected(last), expected(last) * 1e-6) << last;
        if (last >= 10 * n) {
            EXPECT_NEAR(v, 1000.0, 1.0);
        }
    }
}

// Centres and widths of the three filters (A over the 0.5th to 10th
// harmonic, B and C over the fundamental up to the n-th harmonic, 5 %
// tolerance), their kinds, and the order held to 1..50.
TEST(distortion, filters_follow_the_parameters)
{
    const struct
    {
        QJsonObject config;
        int order;
        double a_centre, a_width, bc_centre, bc_width;
    } cases[] = {
        {{}, 1, 525.0, 1002.5, 100.0, 10.0},
        {{{"harms_number", 3}, {"order", 80}}, 50, 525.0, 1002.5, 200.0, 220.0},
        {{{"harms_number", 0}, {"order", 0}, {"freq", 50}, {"min_harm", 1}, {"max_harm", 4}, {"tolerance", 0.1}},
         1, 125.0, 175.0, 50.0, 10.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QJsonDocument(c.config).toJson(QJsonDocument::Compact).toStdString());
        analog_data source(10000.0);
        instant::thd m(&source, c.config);
        const chain f = filters_below(source);
        ASSERT_TRUE(f.a && f.b && f.c);
        EXPECT_EQ(f.a->type(), filter_iir::bandpass);
        EXPECT_EQ(f.b->type(), filter_iir::bandpass);
        for (auto x : {f.a, f.b, f.c}) {
            EXPECT_EQ(x->kind(), filter_iir::butterworth);
            EXPECT_EQ(x->order(), c.order);
        }
        EXPECT_DOUBLE_EQ(f.a->frequency(), c.a_centre);
        EXPECT_DOUBLE_EQ(f.a->width(), c.a_width);
        for (auto x : {f.b, f.c}) {
            EXPECT_DOUBLE_EQ(x->frequency(), c.bc_centre);
            EXPECT_DOUBLE_EQ(x->width(), c.bc_width);
        }
    }

    // The sliding channel: default order 4, the same bands, shown in its
    // read-only rows; a parameter outside its row's limits is refused.
    analog_data source(10000.0);
    auto channel = new moving::thd(&source, false);
    EXPECT_TRUE(channel->set_parameter(QStringLiteral("harms_number"), 3));
    EXPECT_TRUE(channel->set_parameter(QStringLiteral("order"), 80));
    EXPECT_FALSE(channel->set_parameter(QStringLiteral("harms"), 3));
    const chain f = filters_below(*channel);
    ASSERT_TRUE(f.a && f.b && f.c);
    EXPECT_EQ(f.c->order(), 4);
    EXPECT_EQ(f.c->frequency(), 200.0);
    EXPECT_EQ(f.c->width(), 220.0);
    const auto rows = channel->settings();
    auto value = [&](const char* key) { return rows.value(QLatin1String(key)).toObject().value(QStringLiteral("value")); };
    EXPECT_EQ(value("31_harms_number").toDouble(), 3.0);
    EXPECT_EQ(value("35_order").toDouble(), 4.0);
    EXPECT_EQ(value("41_filter_bpf_0_freq").toDouble(), 525.0);
    EXPECT_EQ(value("42_filter_bpf_0_width").toDouble(), 1002.5);
    for (const char* key : {"44_filter_bsf_freq", "47_filter_bpf_freq"})
        EXPECT_EQ(value(key).toDouble(), 200.0) << key;
    for (const char* key : {"45_filter_bsf_width", "48_filter_bpf_width"})
        EXPECT_EQ(value(key).toDouble(), 220.0) << key;
    EXPECT_EQ(rows.value(QStringLiteral("30_freq")).toObject().value(QStringLiteral("max")).toDouble(), 5000.0);
}

// Band edges beyond Nyquist (the analysis band at 1 kHz, the harmonic band at
// 190 Hz) are clamped by the design kit: no result is ever NaN or infinite
// once the first window is through.
TEST(distortion, band_edges_beyond_nyquist_give_finite_results)
{
    for (double rate : {1000.0, 190.0}) {
        SCOPED_TRACE(rate);
        analog_data source(rate);
        instant::thd block(&source, QJsonObject{{QStringLiteral("time"), 0.2}, {QStringLiteral("order"), 4}});
        auto sliding = new moving::thd(&source, false);
        sliding->set_time(0.2);
        const size_t w = size_t(std::lround(0.2 * rate));
        range out;
        QObject::connect(&block, &instant::value::changed, [&](double v) { out.push_back(v); });
        const range x = distorted(size_t(rate) * 3, rate);
        for (size_t pos = 0; pos < x.size(); pos += 50) {
            const auto first = x.begin() + std::ptrdiff_t(pos);
            feed(source, range(first, first + std::ptrdiff_t(std::min<size_t>(50, x.size() - pos))), 50);
            for (size_t i = 0; i < sliding->size(); ++i) {
                if (pos + i >= w) {
                    ASSERT_TRUE(std::isfinite((*sliding)[i])) << pos + i;
                }
            }
        }
        ASSERT_EQ(out.size(), 15u);
        for (double v : out)
            EXPECT_TRUE(std::isfinite(v)) << v;
    }
}

// Receivers of the sliding channel (its history, a derived channel and
// data_changed) see distortion values only, once per block.
TEST(distortion, sliding_channel_hands_on_only_distortion_once_per_block)
{
    analog_data source(1000.0);
    auto channel = new moving::thd(&source, false);
    channel->setProperty("history", 1.0);
    // A derived channel that passes its blocks on unchanged.
    auto below = new filter_iir(channel, false);
    below->set_kind(filter_iir::undef);
    QSignalSpy own(channel, &analog_data::data_changed);
    QSignalSpy derived(below, &analog_data::data_changed);
    range handed;
    QObject::connect(below, &analog_data::data_changed, [&] {
        EXPECT_EQ(static_cast<const std::vector<double>&>(*below), static_cast<const std::vector<double>&>(*channel));
        handed.insert(handed.end(), below->begin(), below->end());
    });
    // Input far above any distortion figure: a raw sample reaching the
    // receivers would stand out.
    range x = sine(1000, 1000.0, 100.0, 1e6, 30.0);
    feed(source, x, 100);
    EXPECT_EQ(own.count(), 10);
    EXPECT_EQ(derived.count(), 10);
    ASSERT_EQ(handed.size(), 1000u);
    EXPECT_EQ(channel->history_ring(), handed);
}

TEST(distortion, sliding_parameters_persist_and_bad_attributes_are_kept_out)
{
    analog_data source(1000.0);
    auto channel = new moving::thd(&source, false);
    for (auto [key, v] : {std::pair{"freq", 50.0}, {"harms_number", 2.7}, {"min_harm", 1.0}, {"max_harm", 5.0},
                          {"tolerance", 0.1}, {"order", 6.0}})
        EXPECT_TRUE(channel->set_parameter(QLatin1String(key), v)) << key;
    QDomDocument doc;
    QDomElement saved = doc.createElement(QStringLiteral("channel"));
    channel->save(saved);
    EXPECT_EQ(saved.attribute(QStringLiteral("harms_num")), QStringLiteral("2"));

    auto copy = new moving::thd(&source, false);
    varn::test::log_capture log;
    saved.setAttribute(QStringLiteral("tolerance"), QStringLiteral("wide"));
    copy->load(saved);
    EXPECT_EQ(log.lines_matching(QStringLiteral("\"tolerance\"")), 1);
    const chain f = filters_below(*copy);
    ASSERT_TRUE(f.a && f.b);
    EXPECT_EQ(f.b->order(), 6);
    // 50 Hz, 2 harmonics, the default tolerance 0.05 kept.
    EXPECT_DOUBLE_EQ(f.b->frequency(), 75.0);
    EXPECT_DOUBLE_EQ(f.b->width(), 100.0 * 1.05 - 50.0 * 0.95);
    EXPECT_DOUBLE_EQ(f.a->frequency(), 150.0);

    // A channel whose device has no rate yet takes the fundamental as saved,
    // while a known rate bounds it by half the rate.
    analog_data idle(0.0);
    auto early = new moving::thd(&idle, false);
    early->load(saved);
    EXPECT_DOUBLE_EQ(filters_below(*early).b->frequency(), 75.0);
    EXPECT_EQ(log.lines_matching(QStringLiteral("\"freq\"")), 0);
    EXPECT_TRUE(channel->set_parameter(QStringLiteral("freq"), 600.0));
    EXPECT_EQ(channel->settings().value(QStringLiteral("30_freq")).toObject().value(QStringLiteral("value")).toDouble(), 50.0);
}
