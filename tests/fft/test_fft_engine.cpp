/*
 * Tests for the single-channel spectrum engine and its kinds, each driven by an fft_rig at a fixed
 * sample rate. Each test builds an engine on the rig's input before feeding, because only blocks
 * fed afterwards reach it. An event_log attached to the engine records the order of 'c' (changed)
 * and 'f' (finished) signals. The tests check several things: the frame layout taken from freq,
 * res, samples, overlap and zeros; which values are refused; the parameter descriptions and the
 * round trip through config(); window amplitude correction; framing and averaging; purge and
 * start; the largest frame; and losing or changing the source.
 */
#include "math/fftw/ausp.h"
#include "math/fftw/phase.h"
#include "math/fftw/sngl.h"
#include "math/fftw/spen.h"

#include "fft_fixtures.h"
#include "support/log_capture.h"

#include <QtCore/QJsonArray>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <list>

using namespace varn;
using namespace varn::math::fftw;
using varn::test::cosine;
using varn::test::event_log;
using varn::test::fft_rig;

namespace {

// Builds a QJsonObject from key and value pairs, so each table row fits on one line.
QJsonObject json(std::initializer_list<QPair<QString, QJsonValue>> values)
{
    return QJsonObject(values);
}

// Compares two arrays number by number with an absolute tolerance of 1e-15. Arrays of different
// sizes never match. It serves as the EXPECT_PRED2 predicate for window buffers.
bool near(const QJsonArray& a, const QJsonArray& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (std::abs(a[i].toDouble() - b[i].toDouble()) > 1e-15)
            return false;
    return true;
}

} // namespace

// Row two as a worked example: at a rate of 10000, freq 1000 gives ratio 5 and a band of 10000/5/2
// = 1000 Hz. samples 500 gives a frame of 1000 and a resolution of 1000/500 = 2 Hz. The expected
// ratios equal rate/(2·freq) rounded up: 12.8 becomes 13, 0.625 becomes 1.
TEST(fft_engine, layout_follows_frequency_resolution_and_samples)
{
    // One row of expectations. frame is the transform length. overlap and zeros are the sample
    // counts the engine reports, not the configured fractions.
    struct layout_case
    {
        double rate;
        QJsonObject config;
        size_t ratio;
        double frequency;
        size_t frame;
        double resolution;
        size_t overlap;
        size_t zeros;
    };
    // Band of the first row. 25600 at ratio 13 gives about 984.6 Hz. Asking for 1 Hz lines rounds
    // to 985 lines, a frame of 1970 and a resolution slightly below 1. Later rows show the rules
    // that bound the layout. Overlap 0.5 of a 1000 frame is 500 samples, and any overlap of 1 or
    // more stops at 999. Zeros of 200 leave 800 data samples, so overlap 0.5 becomes 400.
    const double r13 = 25600.0 / 13.0 / 2.0;
    const layout_case cases[]{
        {25600, json({{"freq", 1000}, {"res", 1}}), 13, r13, 1970, r13 / 985.0, 0, 0},
        {10000, json({{"freq", 1000}, {"samples", 500}}), 5, 1000, 1000, 2, 0, 0},
        // Neither resolution nor samples: 500 lines.
        {10000, json({{"freq", 1000}}), 5, 1000, 1000, 2, 0, 0},
        // "res" decides over "samples".
        {10000, json({{"freq", 1000}, {"samples", 100}, {"res", 10}}), 5, 1000, 200, 10, 0, 0},
        // Above half the rate: no decimation.
        {10000, json({{"freq", 8000}, {"samples", 100}}), 1, 5000, 200, 50, 0, 0},
        {10000, json({{"freq", 5000}, {"samples", 500}, {"overlap", 0.5}}), 1, 5000, 1000, 10, 500, 0},
        {10000, json({{"freq", 5000}, {"samples", 500}, {"overlap", 1}}), 1, 5000, 1000, 10, 999, 0},
        {10000, json({{"freq", 5000}, {"samples", 500}, {"overlap", 7}}), 1, 5000, 1000, 10, 999, 0},
        // The longest frame the settings offer, however it is asked for.
        {10000, json({{"freq", 1000}, {"res", 1e-4}}), 5, 1000, 2000000, 1e-3, 0, 0},
        {10000, json({{"freq", 1000}, {"samples", 5e6}}), 5, 1000, 2000000, 1e-3, 0, 0},
        // Zeros fill at most all but one sample of a frame.
        {10000, json({{"freq", 1000}, {"samples", 500}, {"zeros", 1000}}), 5, 1000, 1000, 2, 0, 999},
        {10000, json({{"freq", 1000}, {"samples", 500}, {"zeros", 200}, {"overlap", 0.5}}), 5, 1000, 1000, 2, 400, 200},
        // The largest ratio one decimator chain serves.
        {25600, json({{"freq", 0.05}, {"samples", 100}}), 63999, 25600.0 / 63999 / 2, 200, 25600.0 / 63999 / 200,
         0, 0},
    };
    // Each row gets its own rig, so rates and engines never carry over between rows.
    for (const auto& c : cases) {
        fft_rig rig(c.rate);
        const sngl e(rig.input, c.config);
        // The row's config as compact JSON, attached to every failure to name the row.
        const auto what = QJsonDocument(c.config).toJson(QJsonDocument::Compact).toStdString();
        EXPECT_EQ(e.ratio(), c.ratio) << what;
        EXPECT_NEAR(e.frequency(), c.frequency, 1e-9) << what;
        EXPECT_EQ(e.frame_length(), c.frame) << what;
        EXPECT_EQ(e.samples(), c.frame / 2) << what;
        EXPECT_EQ(e.size(), c.frame / 2 + 1) << what;
        EXPECT_NEAR(e.resolution(), c.resolution, 1e-9) << what;
        EXPECT_EQ(e.overlap_samples(), c.overlap) << what;
        EXPECT_EQ(e.zeros(), c.zeros) << what;
    }
}

TEST(fft_engine, values_out_of_range_are_refused)
{
    fft_rig rig(10000);
    sngl e(rig.input, json({{"freq", 1000}, {"samples", 500}}));
    // No refused value may emit inited.
    QSignalSpy inited(&e, &sngl::inited);
    const std::pair<QString, QVariant> refused[]{
        {"freq", 0},        {"freq", -5},      {"freq", "fast"}, {"res", -1},    {"samples", 0},
        {"samples", -3},    {"avg", -1},       {"avg", 2.5},     {"overlap", 1.5}, {"overlap", -0.1},
        {"window", 10},     {"window", -1},    {"decay", -0.5},  {"zeros", 10},  {"unknown", 1},
    };
    for (const auto& [key, value] : refused)
        EXPECT_FALSE(e.set_parameter(key, value)) << key.toStdString() << " " << value.toString().toStdString();
    // Layout unchanged after all the refusals, so none of them was applied even in part.
    EXPECT_EQ(inited.count(), 0);
    EXPECT_EQ(e.frame_length(), 1000u);
    EXPECT_EQ(e.frequency(), 1000.0);

    // samples 250 gives a frame of 500 and 1000/250 = 4 Hz lines.
    EXPECT_TRUE(e.set_parameter("samples", 250));
    EXPECT_EQ(e.frame_length(), 500u);
    EXPECT_DOUBLE_EQ(e.resolution(), 4.0);
    // 10000/(2·2000) = 2.5 rounds up to ratio 3, giving a band of 10000/6 ≈ 1666.7 Hz.
    EXPECT_TRUE(e.set_parameter("freq", 2000));
    EXPECT_EQ(e.ratio(), 3u);
    EXPECT_NEAR(e.frequency(), 10000.0 / 6.0, 1e-9);

    // A configuration keeps the current value of what it cannot take, and
    // says so in the log.
    varn::test::log_capture log;
    // Five bad entries. Four are logged as refused, and the negative delay gets its own log line.
    // The engine keeps freq 1000, a 1000-sample frame, avg 1, decay 1 and delay 0.
    sngl c(rig.input, json({{"freq", 0}, {"samples", -2}, {"avg", -1}, {"decay", -1}, {"delay", -1}}));
    EXPECT_EQ(c.frequency(), 1000.0);
    EXPECT_EQ(c.frame_length(), 1000u);
    EXPECT_EQ(c.avg(), 1);
    EXPECT_EQ(c.decay(), 1.0);
    EXPECT_EQ(c.delay(), 0u);
    EXPECT_EQ(log.lines_matching("refused"), 4);
    EXPECT_EQ(log.lines_matching("delay of -1 s"), 1);
}

TEST(fft_engine, describes_its_parameters_and_takes_its_configuration_back)
{
    fft_rig rig(10000);
    const auto config = json({{"freq", 1000}, {"samples", 400}, {"avg", 4}, {"overlap", 0.25}, {"window", 9},
                              {"decay", 0.5}});
    sngl e(rig.input, config);
    // The base kind's keys, in this order, with acq_time last.
    EXPECT_EQ(e.parameter_keys(),
              (QJsonArray{"freq", "res", "samples", "avg", "overlap", "window", "decay", "acq_time"}));
    // The freq maximum is half the input rate. The samples maximum of 1e6 matches the largest
    // frame of 2000000 in the layout table.
    EXPECT_EQ(e.parameter("freq")["max"].toDouble(), 5000.0);
    EXPECT_EQ(e.parameter("samples")["value"].toDouble(), 400.0);
    EXPECT_EQ(e.parameter("samples")["max"].toDouble(), 1000000.0);
    EXPECT_NEAR(e.parameter("res")["min"].toDouble(), 1000.0 / 1000000.0, 1e-15);
    // Ten windows. Index 9, the last, is the exponential window used later with decay.
    EXPECT_EQ(e.parameter("window")["items"].toArray().size(), 10);
    EXPECT_EQ(e.parameter("window")["items"].toArray().last().toString(), "Exponential");
    // 800 samples a frame, 600 apart, four frames at twice 1000 Hz.
    EXPECT_DOUBLE_EQ(e.acq_samples(), 600.0 * 3 + 800.0);
    // acq_time is acq_samples divided by the decimated rate of 2000 Hz: 2600/2000 = 1.3 s.
    EXPECT_DOUBLE_EQ(e.acq_time(), 2600.0 / 2000.0);
    EXPECT_TRUE(e.parameter("unknown").isEmpty());

    // An engine built from config() repeats the layout and every option checked below.
    sngl copy(rig.input, e.config());
    EXPECT_EQ(copy.frame_length(), e.frame_length());
    EXPECT_EQ(copy.frequency(), e.frequency());
    EXPECT_EQ(copy.avg(), 4);
    EXPECT_EQ(copy.overlap(), 0.25);
    EXPECT_EQ(copy.window(), 9);
    EXPECT_EQ(copy.decay(), 0.5);

    // Keeps the last three keys, where the kinds place their own options before acq_time.
    const auto tail = [](QJsonArray keys) {
        while (keys.size() > 3)
            keys.removeFirst();
        return keys;
    };
    ausp a(rig.input, {});
    phase p(rig.input, {});
    EXPECT_EQ(tail(a.parameter_keys()), (QJsonArray{"window", "ausp_view", "acq_time"}));
    EXPECT_EQ(p.parameter_keys().size(), 9);
    EXPECT_EQ(tail(p.parameter_keys()), (QJsonArray{"phase_view", "phase_range", "acq_time"}));
    // A default-built engine has no source and reports no keys.
    EXPECT_TRUE(ausp().parameter_keys().isEmpty());

    // A kind built from another's configuration takes its own options too.
    ASSERT_TRUE(a.set_parameter("ausp_view", 1));
    ASSERT_TRUE(p.set_parameter("phase_view", 1));
    ASSERT_TRUE(p.set_parameter("phase_range", 2));
    // Copies built from config() take back view and range, not just the shared layout.
    const ausp a_copy(rig.input, a.config());
    const phase p_copy(rig.input, p.config());
    EXPECT_EQ(a_copy.view(), ausp::db);
    EXPECT_EQ(p_copy.view(), phase::deg);
    EXPECT_EQ(p_copy.range(), phase::negative);
}

// On-bin cosines read their amplitude times the window's mean value, which
// the amplitude correction brings near 1.035 for the bell-shaped windows.
TEST(fft_engine, windows_carry_their_amplitude_correction)
{
    // Window index and its expected beta, the window's mean value after amplitude correction.
    const std::pair<int, double> windows[]{
        {0, 1.0},           {1, 1.626 / 256 / std::tan(M_PI / 512)}, {2, 0.5 * 2.07}, {3, 0.5 * 2.07}, {4, 0.54 * 1.918},
        {5, 0.42 * 2.464},  {6, 0.359 * 2.883},    {7, 1.035},         {8, 0.5},
    };
    for (const auto& [w, mean] : windows) {
        fft_rig rig(1024);
        ausp e(rig.input, json({{"freq", 512}, {"samples", 128}, {"window", w}}));
        EXPECT_NEAR(e.beta(), mean, 1e-12) << w;
        rig.feed(cosine(512, 64.0 / 256, 3.0));
        EXPECT_NEAR(e[64], 3.0 * mean, 1e-3) << w;
    }
    // Hann over four values.
    fft_rig rig(1000);
    // samples 2 gives a four-sample frame. A periodic Hann of 0, 0.5, 1, 0.5 times 2.07 gives 0,
    // 1.035, 2.07, 1.035, whose mean 4.14/4 is the beta checked next.
    sngl e(rig.input, json({{"freq", 500}, {"samples", 2}, {"window", 2}}));
    EXPECT_PRED2(near, e.win_buffer(), (QJsonArray{0.0, 1.035, 2.07, 1.035}));
    EXPECT_NEAR(e.beta(), 1.035, 1e-15);
    // The exponential window runs from 1 to its decay, also to a decay of 0.
    EXPECT_TRUE(e.set_parameter("window", 9));
    EXPECT_TRUE(e.set_parameter("decay", 0.0));
    // With decay 0, every sample after the first is 0.
    EXPECT_PRED2(near, e.win_buffer(), (QJsonArray{1.0, 0.0, 0.0, 0.0}));
}

// A fixed stream of 600 samples at 1000 Hz into frames of 100: the order and
// number of changed ('c') and finished ('f') signals.
TEST(fft_engine, frames_overlap_average_and_stop_as_configured)
{
    // Each row sets block (the feed chunk size), the expected running state and how many stored
    // spectra get_ffts returns.
    struct framing_case
    {
        QJsonObject config;
        size_t block;
        double start_delay; // < 0: no start
        std::string events;
        bool running;
        size_t stored;
    };
    // With a frame of 100, 600 samples make 6 frames. avg 3 gives 'ccc' then 'f', twice. With
    // overlap 0.5 the hop is 50, giving 11 frames and three finished averages. avg 0 finishes
    // every frame and stores none. single_shot stops after the first average.
    const framing_case cases[]{
        {json({{"avg", 3}}), 60, -1, "cccfccc" "f", true, 3},
        // Every 50 samples after the first 100.
        {json({{"avg", 3}, {"overlap", 0.5}}), 60, -1, "cccfcccfcccfcc", true, 3},
        {json({{"avg", 3}, {"overlap", 0.5}}), 600, -1, "cccfcccfcccfcc", true, 3},
        {json({{"avg", 0}}), 60, -1, "cfcfcfcfcfcf", true, 0},
        {json({{"avg", 3}, {"single_shot", true}}), 60, -1, "cccf", false, 3},
        {json({{"avg", 0}, {"single_shot", true}}), 60, -1, "cf", false, 0},
        {json({{"avg", 1}, {"start", false}}), 60, -1, "", false, 0},
        // The first 500 samples after the start are not collected.
        {json({{"avg", 3}}), 60, 0.5, "c", true, 1},
        {json({{"avg", 1}, {"delay", 0.25}}), 60, -1, "cfcfcf", true, 1},
    };
    for (const auto& c : cases) {
        fft_rig rig(1000);
        auto config = c.config;
        // Every row uses freq 500 at rate 1000 (no decimation) and samples 50, so the frame is
        // always 100.
        config["freq"] = 500;
        config["samples"] = 50;
        ausp e(rig.input, config);
        event_log log(e);
        // Rows with a negative start_delay never call start(). Those engines still collect unless
        // the config sets start to false.
        if (c.start_delay >= 0)
            e.start(c.start_delay);
        // Feeds in chunks of c.block. Rows with blocks of 60 and 600 must give the same events.
        rig.feed(std::vector<double>(600, 1.0), c.block);
        const auto what = QJsonDocument(c.config).toJson(QJsonDocument::Compact).toStdString();
        EXPECT_EQ(log.events, c.events) << what;
        EXPECT_EQ(e.is_running(), c.running) << what;
        std::list<std::vector<std::complex<double>>> stored;
        e.get_ffts(std::back_inserter(stored));
        EXPECT_EQ(stored.size(), c.stored) << what;
    }

    // A finished single shot collects again after a start.
    fft_rig rig(1000);
    ausp e(rig.input, json({{"freq", 500}, {"samples", 50}, {"avg", 2}, {"single_shot", true}}));
    event_log log(e);
    rig.feed(std::vector<double>(300, 1.0), 30);
    // A finished single shot collects again after start(), giving a second 'ccf' from the next 300
    // samples.
    e.start();
    rig.feed(std::vector<double>(300, 1.0), 30);
    EXPECT_EQ(log.events, "ccf" "ccf");
}

TEST(fft_engine, a_purged_engine_ignores_blocks_until_it_is_started)
{
    fft_rig rig(1000);
    // Frame 100 with hop 50, so 300 samples give 5 frames. avg is 1 by default, so each 'c' has
    // its 'f'.
    spen e(rig.input, json({{"freq", 500}, {"samples", 50}, {"overlap", 0.5}}));
    event_log log(e);
    rig.feed(cosine(300, 0.1), 25);
    EXPECT_EQ(log.events, "cfcfcfcfcf");
    // After purge, blocks of either size produce no signal.
    e.purge();
    rig.feed(cosine(300, 0.1), 25);
    rig.feed(cosine(300, 0.1), 1000);
    EXPECT_EQ(log.events, "cfcfcfcfcf");
    e.start();
    log.events.clear();
    // After start(), 300 samples again give exactly 5 frames, as on the first feed.
    rig.feed(cosine(300, 0.1), 25);
    EXPECT_EQ(log.events, "cfcfcfcfcf");
    // A new layout after a purge serves as well.
    e.purge();
    // Frame 200 with hop 100: 400 samples give 3 frames.
    EXPECT_TRUE(e.set_parameter("samples", 100));
    log.events.clear();
    rig.feed(cosine(400, 0.1), 25);
    EXPECT_EQ(log.events, "cfcfcf");
}

// The longest frame the settings allow, through the kind that uses the
// shared buffer furthest: nothing is written past it (checked under ASan).
TEST(fft_engine, the_largest_frame_fits_the_shared_buffer)
{
    fft_rig rig(2e6);
    // Rate 2e6 and freq 1e6 give ratio 1. samples 1e6 gives a frame of 2e6, the maximum.
    spen e(rig.input, json({{"freq", 1e6}, {"samples", 1e6}}));
    ASSERT_EQ(e.frame_length(), sngl::max_frame_length);
    event_log log(e);
    // Ten blocks of 200000 are exactly one full frame, so exactly one 'cf'.
    std::vector<double> block(200000, 2.0);
    for (int i = 0; i < 10; ++i)
        rig.feed(block);
    EXPECT_EQ(log.events, "cf");
    ASSERT_EQ(e.size(), 1000001u);
    // The envelope of a constant that starts after silence: close to the
    // constant at line 0.
    EXPECT_NEAR(e[0], 2.0, 1e-3);
}

TEST(fft_engine, outlives_its_source)
{
    fft_rig rig(1000);
    ausp e(rig.input, json({{"freq", 500}, {"samples", 50}}));
    QSignalSpy source_changed(&e, &sngl::source_changed);
    EXPECT_EQ(e.source(), rig.input);
    rig.feed(cosine(100, 0.1, 2.0));
    // Snapshot of the spectrum, to compare after the source is gone.
    const std::vector<double> result(e.begin(), e.end());
    // Deleting the input emits source_changed once and clears source(), but leaves the computed
    // lines as they were.
    delete rig.input;
    EXPECT_EQ(source_changed.count(), 1);
    EXPECT_EQ(e.source(), nullptr);
    EXPECT_EQ(std::vector<double>(e.begin(), e.end()), result);
    EXPECT_TRUE(e.parameter_keys().isEmpty());
    // Without a source, these calls leave the spectrum size unchanged.
    e.set_view(ausp::db);
    e.start();
    e.init(json({{"samples", 10}}));
    EXPECT_EQ(e.size(), result.size());
}

TEST(fft_engine, moves_to_another_source)
{
    fft_rig first(1000);
    fft_rig second(4000);
    ausp e;
    event_log log(e);
    e.set_source(first.input, json({{"freq", 500}, {"samples", 50}}));
    EXPECT_EQ(e.source(), first.input);
    // The second rig runs at 4000 Hz, so freq 500 gives ratio 4.
    e.set_source(second.input, json({{"freq", 500}, {"samples", 50}}));
    EXPECT_EQ(e.source(), second.input);
    EXPECT_EQ(e.ratio(), 4u);
    log.events.clear();
    // Blocks from the old source no longer reach the engine.
    first.feed(std::vector<double>(1000, 1.0));
    EXPECT_EQ(log.events, "");
    // 400 input samples at ratio 4 become 100 decimated samples, exactly one frame.
    second.feed(std::vector<double>(400, 1.0));
    EXPECT_EQ(log.events, "cf");
    // A null source detaches, so the next feed produces no signal.
    e.set_source(nullptr, {});
    EXPECT_EQ(e.source(), nullptr);
    second.feed(std::vector<double>(400, 1.0));
    EXPECT_EQ(log.events, "cf");
}
