/*
 * Checks revolution_extractor by feeding it synthetic streams, with tacho pulses on channel 0 and
 * marked data on other channels, and inspecting the revolution frames it emits. The helper
 * extract() builds a fresh extractor for each run, applies the given setup, attaches a frame_log
 * and feeds the stream in blocks of a chosen size. Each case checks where frames are cut, their
 * lengths and channel contents, the placement of angular pulses, and how the extractor handles
 * rejected settings, bad blocks, restarts and its buffer cap. expect_same_frames lets the same
 * stream be fed in different block sizes and the results compared.
 */
#include "revscope_fixtures.h"

#include <functional>
#include <limits>

using namespace revscope_test;

namespace {

constexpr double rate_10k = 10000; // 3000 rpm: 200 samples per revolution

// Results of one run: each frame emitted, paired by index with the stream position at which
// frame_log saw it arrive.
struct extraction
{
    std::vector<revolution_frame> frames;
    std::vector<qsizetype> emitted_at;
};

// Every call builds its own extractor, so runs with different block sizes share no state. setup
// runs before the frame_log is attached, which means configuring cannot log anything.
extraction extract(const QList<channel_frame>& stream, double rate, qsizetype block_size,
                   const std::function<void(revolution_extractor&)>& setup)
{
    revolution_extractor e;
    setup(e);
    frame_log log(e);
    log.feed(e, blocks_of(stream, rate, block_size));
    return {log.frames, log.emitted_at};
}

// Frames must not depend on how the stream is cut into blocks.
void expect_same_frames(const extraction& a, const extraction& b, const char* what)
{
    // Only frames are compared, not emitted_at: a larger block emits the same frame at a later
    // stream position. The size is asserted first so the indexing below stays in range.
    ASSERT_EQ(a.frames.size(), b.frames.size()) << what;
    for (size_t i = 0; i < a.frames.size(); ++i)
        EXPECT_TRUE(same_frame(a.frames[i], b.frames[i])) << what << ", frame " << i;
}

} // namespace

// The expected starts show that a default pulse is three samples high. At pulses 50, 250, … a
// front edge opens at 50, while the back edge opens at 53, the first low sample. A front edge is
// reported only once its pulse has ended, so with pulses every 200 samples the first frame appears
// at sample 253.
TEST(revolution_extractor, cuts_tacho_trains_edge_to_edge)
{
    // 10 kHz at 3000 rpm: 200 samples per revolution. At 100 Hz the limit of
    // 1 s is 100 samples.
    const qsizetype length = 1000;
    // Sentinel for first_emitted_at: the case does not check when its first frame appeared.
    const qsizetype any = -1;
    struct
    {
        const char* name;
        double rate;
        bool front_edge;
        // A pulse at 12.0 lies above the 10 V maximum that configure_tacho gets below, so it
        // counts as no edge. The third field, used in the last case, narrows a pulse to 2 samples.
        std::vector<pulse> pulses;
        std::vector<qsizetype> starts; // stream position of each frame's first sample
        std::vector<qsizetype> lengths;
        qsizetype first_emitted_at = any; // the sample whose block emitted the first frame
        double tacho_first = 0; // each frame's first tacho sample
    } cases[]{
        {"front edge: first frame when the second pulse ends", rate_10k, true, every(200, 50, length),
         {50, 250, 450, 650}, {200, 200, 200, 200}, 253, 5.0},
        {"back edge: same lengths, positions where pulses end", rate_10k, false, every(200, 50, length),
         {53, 253, 453, 653}, {200, 200, 200, 200}, 253, 0.0},
        {"an oversized opening pulse opens nothing", rate_10k, true,
         {{50, 12.0}, {250}, {450}, {650}, {850}}, {250, 450, 650}, {200, 200, 200}, 453, 5.0},
        {"an oversized pulse inside closes nothing", rate_10k, true,
         {{50}, {250, 12.0}, {450}, {650}, {850}}, {50, 450, 650}, {400, 200, 200}, 453, 5.0},
        {"a signal starting above the minimum is no pulse", rate_10k, true,
         {{0}, {200}, {400}, {600}, {800}}, {200, 400, 600}, {200, 200, 200}, 403, 5.0},
        {"pulses one low sample apart are two pulses", 100, true, {{10}, {14}, {64}}, {10, 14}, {4, 50}, any, 5.0},
        {"a revolution of exactly the limit is kept", 100, false, {{10}, {110}, {160}}, {13, 113}, {100, 50}},
        {"one sample more is dropped, its edge opens the next", 100, false, {{10}, {111}, {161}}, {114}, {50}},
        {"no edge for longer than the limit abandons the revolution", 100, true, {{10}, {60}, {300}, {350}},
         {10, 300}, {50, 50}, any, 5.0},
        // Its first sample is within the limit, but the pulse is reported
        // only when it ends, after the revolution was given up.
        {"front edge: a pulse reported after the limit passed only opens", 100, true,
         {{10, 5.0, 2}, {110, 5.0, 2}, {160, 5.0, 2}}, {110}, {50}, any, 5.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Channel 1 is a ramp, so the slice of it in each frame shows exactly which stream samples
        // the frame took.
        const QList<channel_frame> stream{channel(0, pulse_train(length, c.pulses)), channel(1, ramp(length))};
        // Limit of 1 s: at 100 Hz a revolution may span at most 100 samples. For example, back
        // edges at 13 and 114 are 101 samples apart, so that revolution is dropped and 114 opens
        // the next one.
        const auto setup = [&](revolution_extractor& e) {
            e.set_maximum_revolution_seconds(1);
            configure_tacho(e, 2.5, 10.0, c.front_edge);
        };
        // Blocks of one sample make emitted_at the exact sample at which the frame became
        // complete.
        const extraction one = extract(stream, c.rate, 1, setup);

        ASSERT_EQ(one.frames.size(), c.starts.size());
        if (c.first_emitted_at != any) {
            EXPECT_EQ(one.emitted_at.front(), c.first_emitted_at);
        }
        for (size_t i = 0; i < one.frames.size(); ++i) {
            const revolution_frame& f = one.frames[i];
            EXPECT_EQ(f.rate, c.rate);
            EXPECT_EQ(f.tacho_channel, 0);
            EXPECT_TRUE(f.angular_pulses.isEmpty());
            ASSERT_EQ(f.channels.size(), 2);
            EXPECT_EQ(f.channels[0].id, 0);
            EXPECT_EQ(f.channels[0].name, QStringLiteral("ch0"));
            // Frame length and first tacho sample: a front-edge frame begins on the pulse's high
            // level (5.0), a back-edge frame on the low level that follows it.
            EXPECT_EQ(f.channels[0].samples.size(), c.lengths[i]);
            EXPECT_EQ(f.channels[0].samples.front(), c.tacho_first);
            // Comparing against the ramp slice checks both start and length. For example, the
            // first frame of the back-edge case must hold ramp values 53 to 252.
            EXPECT_EQ(f.channels[1].samples, ramp(length).mid(c.starts[i], c.lengths[i])) << "frame " << i;
        }
        // A block of 7 and a single whole block cut every pulse and revolution differently, yet
        // the frames must match the one-sample run.
        expect_same_frames(one, extract(stream, c.rate, 7, setup), "blocks of 7");
        expect_same_frames(one, extract(stream, c.rate, length, setup), "one block");
    }
}

// 600 blocks of 5000 samples put 3 M samples through each channel, more than the 2 M cap, and no
// edge ever closes a revolution. The held bound allows the 2 M kept samples, up to half as many
// dropped ones, and one block.
TEST(revolution_extractor, an_edgeless_stream_of_eight_channels_keeps_at_most_the_limit)
{
    // 50 kHz × 120 s would allow 6 M samples; eight channels cap a
    // revolution at 16 M / 8 = 2 M.
    const double rate = 50000;
    sample_block block;
    block.rate = rate;
    for (int id = 0; id < 8; ++id)
        block.channels.append(channel(id, QList<double>(5000, 0.0)));

    revolution_extractor e;
    e.set_maximum_revolution_seconds(120);
    configure_tacho(e);
    frame_log log(e);
    for (int i = 0; i < 600; ++i) { // 60 s
        e.process_block(block);
        ASSERT_LE(test_access::largest_buffer(e), 2'000'000) << "after block " << i;
        // Dropped samples are compacted away before they outnumber half
        // the kept ones.
        ASSERT_LE(test_access::largest_held(e), 3'000'000 + 5'000) << "after block " << i;
    }
    // After 60 s the buffer sits exactly at the cap, so the oldest samples are the ones discarded.
    EXPECT_EQ(test_access::largest_buffer(e), 2'000'000);
    EXPECT_TRUE(log.frames.empty());
}

// Id 1 appears twice, and its second copy is a constant -1 named "again". Each frame still has two
// channels named ch1, with 200 consecutive ramp values (front equals back minus 199), so only the
// first copy fed the buffer.
TEST(revolution_extractor, a_repeated_id_in_a_block_feeds_its_buffer_once)
{
    const qsizetype length = 600;
    QList<channel_frame> stream{channel(0, pulse_train(length, every(200, 50, length))), channel(1, ramp(length)),
                                channel(1, QList<double>(length, -1.0), QStringLiteral("again"))};
    const extraction x = extract(stream, rate_10k, 64, [](revolution_extractor& e) { configure_tacho(e); });
    ASSERT_EQ(x.frames.size(), 2u);
    for (const auto& f : x.frames) {
        ASSERT_EQ(f.channels.size(), 2);
        EXPECT_EQ(f.channels[1].name, QStringLiteral("ch1"));
        EXPECT_EQ(f.channels[1].samples.size(), 200);
        EXPECT_EQ(f.channels[1].samples.front(), f.channels[1].samples.back() - 199);
    }
}

// A revolution runs from 50 to 249 with marks at 100, 150 and 200, so front-edge positions are
// (100 − 50) / 200 = 0.25, 0.5 and 0.75. Back edges measure from the tacho pulse's end at 53 to
// each mark's end at 102, 152 and 202.
TEST(revolution_extractor, places_angular_pulses_inside_the_revolution)
{
    const qsizetype length = 600;
    // Tacho pulses at 7 V, angular pulses at 2.5 V, 2 samples wide.
    std::vector<pulse> tacho;
    std::vector<pulse> marks;
    for (qsizetype r = 50; r < length; r += 200) {
        tacho.push_back({r, 7.0});
        for (qsizetype k = 1; k < 4; ++k)
            marks.push_back({r + 50 * k, 2.5, 2});
    }
    std::vector<pulse> both = tacho;
    both.insert(both.end(), marks.begin(), marks.end());
    std::vector<pulse> marks_at_edge = marks;
    // An extra mark at 250 coincides with the second tacho front edge. It is used only on the
    // separate angular channel.
    marks_at_edge.push_back({250, 2.5, 2});

    struct
    {
        const char* name;
        QList<channel_frame> stream;
        int angular_channel;
        bool front_edge;
        QList<double> expected;
    } cases[]{
        {"both kinds of pulse on one channel", {channel(0, pulse_train(length, both))}, 0, true, {0.25, 0.5, 0.75}},
        {"back edges", {channel(0, pulse_train(length, both))}, 0, false,
         {(102 - 53) / 200.0, (152 - 53) / 200.0, (202 - 53) / 200.0}},
        {"a pulse at the tacho edge is at 0",
         {channel(0, pulse_train(length, tacho)), channel(2, pulse_train(length, marks_at_edge))}, 2, true,
         {0.25, 0.5, 0.75}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const extraction x = extract(c.stream, rate_10k, 33, [&](revolution_extractor& e) {
            // The tacho window 5 to 10 takes only the 7 V pulses and the angular window 1 to 4
            // takes only the 2.5 V marks, so both kinds can share one channel.
            e.configure(true, 0, 5, 10, true, c.angular_channel, 1, 4, 4, 0, c.front_edge);
        });
        ASSERT_EQ(x.frames.size(), 2u);
        EXPECT_EQ(x.frames[0].angular_pulses, c.expected);
        EXPECT_EQ(x.frames[0].angular_channel, c.angular_channel);
        EXPECT_EQ(x.frames[0].pulses_per_revolution, 4);
        QList<double> second = c.expected;
        // Only the third case has two channels. Its mark at 250 lands on the second revolution's
        // own tacho edge and is placed at position 0.
        if (c.stream.size() == 2)
            second.prepend(0.0);
        EXPECT_EQ(x.frames[1].angular_pulses, second);
    }
}

// Each setting below is rejected as a whole: with it, the stream yields no frame, even though the
// same stream gives four frames with usable settings.
TEST(revolution_extractor, unusable_settings_and_blocks_change_nothing)
{
    const qsizetype length = 1000;
        const QList<channel_frame> stream{channel(0, pulse_train(length, every(200, 50, length))),
                                      channel(1, pulse_train(length, every(40, 10, length), 0.0)),
                                      channel(2, ramp(length))};
    using setup = std::function<void(revolution_extractor&)>;

    struct
    {
        const char* name;
        setup configure;
    } settings[]{
        {"tacho detection off", [](auto& e) { e.configure(false, 0, 2.5, 10, false, -1, 0, 1, 0, 0, true); }},
        {"no tacho channel", [](auto& e) { e.configure(true, -1, 2.5, 10, false, -1, 0, 1, 0, 0, true); }},
        {"empty tacho window", [](auto& e) { e.configure(true, 0, 5, 5, false, -1, 0, 1, 0, 0, true); }},
        {"NaN tacho minimum", [=](auto& e) { e.configure(true, 0, not_a_number, 10, false, -1, 0, 1, 0, 0, true); }},
        {"empty angular window", [](auto& e) { e.configure(true, 0, 2.5, 10, true, 1, 4, 1, 0, 0, true); }},
        {"no angular channel", [](auto& e) { e.configure(true, 0, 2.5, 10, true, -1, 1, 4, 0, 0, true); }},
        {"overlapping windows on one channel",
         [](auto& e) { e.configure(true, 0, 5, 10, true, 0, 1, 6, 0, 0, true); }},
        {"angular channel on another device",
         [](auto& e) { e.configure(true, 0, 2.5, 10, true, 9, 1, 4, 0, 0, true); }},
    };
    for (const auto& s : settings) {
        SCOPED_TRACE(s.name);
        EXPECT_TRUE(extract(stream, rate_10k, 100, s.configure).frames.empty());
    }

    // A bad block between good ones counts no sample and resets nothing.
    const setup usable = [](auto& e) { e.configure(true, 0, 2.5, 10, true, 1, 2.5, 10, 5, 0, true); };
    const extraction clean = extract(stream, rate_10k, 100, usable);
    ASSERT_EQ(clean.frames.size(), 4u);
    ASSERT_EQ(clean.frames[0].angular_pulses.size(), 5);

    // Wraps each lambda in one std::function type, so lambdas of different types fit into the same
    // table.
    const auto spoil = [](std::function<void(sample_block&)> f) { return f; };
    struct
    {
        const char* name;
        std::function<void(sample_block&)> spoil;
    } bad_blocks[]{
        {"rate 0", spoil([](sample_block& b) { b.rate = 0; })},
        {"negative rate", spoil([](sample_block& b) { b.rate = -10000; })},
        {"NaN rate", spoil([=](sample_block& b) { b.rate = not_a_number; })},
        {"infinite rate", spoil([](sample_block& b) { b.rate = infinity; })},
        {"no tacho channel", spoil([](sample_block& b) { b.channels.removeFirst(); })},
        {"empty tacho channel", spoil([](sample_block& b) { b.channels[0].samples.clear(); })},
        {"no angular channel", spoil([](sample_block& b) { b.channels.removeAt(1); })},
        {"no channels", spoil([](sample_block& b) { b.channels.clear(); })},
    };
    for (const auto& bad : bad_blocks) {
        SCOPED_TRACE(bad.name);
        revolution_extractor e;
        usable(e);
        frame_log log(e);
        auto blocks = blocks_of(stream, rate_10k, 100);
        // A spoilt copy of block 3 goes in front of the real block 3. If it were counted, or if it
        // reset an open revolution, the later frames would differ from the clean run.
        sample_block spoilt = blocks[3];
        bad.spoil(spoilt);
        blocks.insert(blocks.begin() + 3, spoilt);
        log.feed(e, blocks);
        // The emitted_at list is left empty because expect_same_frames compares frames only.
        expect_same_frames(clean, {log.frames, {}}, bad.name);
    }
}

// With blocks of 100, three blocks cover samples 0 to 299. The frame from 50 to 249 is already out
// and a revolution is open at 250. Any action that restarts the extractor loses that revolution,
// leaving 3 of the 4 frames. A value within 1e-14 of the current one counts as the same and keeps
// it, while the maximum-seconds call restarts even with an unchanged 10. The table's seconds
// column shows out-of-range values clamped to 1 to 120, and non-positive or non-finite ones
// ignored.
TEST(revolution_extractor, restarts_on_changed_settings_and_keeps_data_on_the_same)
{
    const qsizetype length = 1000;
    const QList<channel_frame> stream{channel(0, pulse_train(length, every(200, 50, length))),
                                      channel(1, ramp(length))};
    const auto blocks = blocks_of(stream, rate_10k, 100);
    // Between blocks 2 and 3 a revolution is open since sample 250.
    struct
    {
        const char* name;
        std::function<void(revolution_extractor&)> action;
        size_t frames; // of the 4 of an undisturbed stream
        double seconds;
    } cases[]{
        {"configure with the same values", [](auto& e) { configure_tacho(e, 2.5 + 1e-14, 10.0); }, 4, 10},
        {"configure with another maximum", [](auto& e) { configure_tacho(e, 2.5, 11.0); }, 3, 10},
        {"the same maximum revolution seconds", [](auto& e) { e.set_maximum_revolution_seconds(10); }, 3, 10},
        {"seconds below 1", [](auto& e) { e.set_maximum_revolution_seconds(0.5); }, 3, 1},
        {"seconds above 120", [](auto& e) { e.set_maximum_revolution_seconds(500); }, 3, 120},
        {"negative seconds", [](auto& e) { e.set_maximum_revolution_seconds(-3); }, 4, 10},
        {"zero seconds", [](auto& e) { e.set_maximum_revolution_seconds(0); }, 4, 10},
        {"NaN seconds",
         [](auto& e) { e.set_maximum_revolution_seconds(not_a_number); }, 4, 10},
        {"infinite seconds",
         [](auto& e) { e.set_maximum_revolution_seconds(infinity); }, 4, 10},
        {"reset", [](auto& e) { e.reset(); }, 3, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        revolution_extractor e;
        configure_tacho(e);
        frame_log log(e);
        // The first three blocks, that is samples 0 to 299.
        log.feed(e, {blocks.begin(), blocks.begin() + 3});
        c.action(e);
        log.feed(e, {blocks.begin() + 3, blocks.end()});
        EXPECT_EQ(log.frames.size(), c.frames);
        EXPECT_EQ(test_access::maximum_revolution_seconds(e), c.seconds);
        // The frames that remain are still whole revolutions.
        for (const auto& f : log.frames)
            EXPECT_EQ(f.channels[1].samples.size(), 200);
    }
}

// After 600 samples at 10 kHz the extractor has emitted 50 to 249 and 250 to 449. The second
// stream restarts at its own sample 0. A rate of 20000 or a reset makes the edge at 50 only open a
// revolution, so exactly two more frames follow.
TEST(revolution_extractor, a_new_rate_or_reset_forgets_the_channel_identities)
{
    const qsizetype length = 600;
    const auto stream_named = [&](const QString& name) {
        return QList<channel_frame>{channel(0, pulse_train(length, every(200, 50, length))),
                                    channel(1, ramp(length), name)};
    };
    struct
    {
        const char* name;
        double second_rate;
        bool reset;
    } cases[]{
        {"a rate beyond the fuzzy comparison", 20000, false},
        {"reset", rate_10k, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        revolution_extractor e;
        configure_tacho(e);
        frame_log log(e);
        log.feed(e, blocks_of(stream_named(QStringLiteral("before")), rate_10k, 100));
        ASSERT_EQ(log.frames.size(), 2u);
        if (c.reset)
            e.reset();
        log.feed(e, blocks_of(stream_named(QStringLiteral("after")), c.second_rate, 100));
        // The first edge after the restart only opens a revolution.
        ASSERT_EQ(log.frames.size(), 4u);
        EXPECT_EQ(log.frames[2].channels[1].name, QStringLiteral("after"));
        EXPECT_EQ(log.frames[2].rate, c.second_rate);
        // The first new frame starts at ramp value 50 and carries the new name and rate, so
        // nothing from before the restart went into it.
        EXPECT_EQ(log.frames[2].channels[1].samples.front(), 50.0);
    }
}
