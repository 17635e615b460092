/*
 * Tests the WAV reader player_file_wav, directly and through read_wav. Files written by sox in
 * five sample formats are read, including with LIST chunks moved before or after the data.
 * Hand-built heads cover integer scaling, BW64 sizes kept in ds64, and this system's JUNK chunk
 * with creation time, id, frame step and optional exact rate. Malformed and truncated heads must
 * be refused with one log line each. Every byte of a valid head, and of its JUNK chunk, is then
 * mutated: each result must be refused or read with a usable rate and no more than the three
 * stored frames.
 */
#include "recording_fixtures.h"

#include "hw/player_file_wav.h"

#include <QtCore/QtEndian>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <random>

using namespace varn::test;
using varn::hw::player_file_wav;

namespace {

// Expected once in the log for each refused file, compared against the refusal count.
const QString not_readable = QStringLiteral("is not a readable WAVE file");

// Offset of the chunk `id` in a RIFF file, -1 when there is none.
qsizetype find_chunk(const QByteArray& file, const char* id)
{
    // Chunks start after the 12-byte RIFF id, size and form type; each has an 8-byte id and size
    // header before its body.
    for (qsizetype at = 12; at + 8 <= file.size();) {
        const quint32 size = qFromLittleEndian<quint32>(file.constData() + at + 4);
        if (std::memcmp(file.constData() + at, id, 4) == 0)
            return at;
        // Bodies of odd size carry one pad byte: a 5-byte body takes 6 bytes, so the next chunk
        // starts 14 bytes further on.
        at += 8 + qsizetype(size) + qsizetype(size & 1);
    }
    return -1;
}

// This system's JUNK chunk: creation time, first frame, id and step, and the
// exact rate when one is given.
QByteArray junk(qint32 step, double exact = 0.0)
{
    // 8-byte creation time in milliseconds, 8-byte first frame, 16-byte id and 4-byte step: 36
    // bytes, or 44 with the exact rate.
    QByteArray body = le64(quint64(1700000000000)) + le64(0) + QByteArray(16, '\x11') + le32(quint32(step));
    if (exact > 0.0)
        body += le64(std::bit_cast<quint64>(exact));
    return chunk("JUNK", body);
}

QByteArray with_riff_size(QByteArray file)
{
    // The RIFF size counts every byte after its first 8, so it must be rewritten whenever a chunk
    // is inserted or appended.
    qToLittleEndian(quint32(file.size() - 8), file.data() + 4);
    return file;
}

std::vector<double> sox_decoding(const QString& path)
{
    // sox decodes the file to raw 32-bit floats on standard output; these serve as the reference
    // values.
    const QByteArray raw = run(QStringLiteral("sox"), {path, QStringLiteral("-t"), QStringLiteral("f32"), QStringLiteral("-")});
    std::vector<double> v(size_t(raw.size()) / 4);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = double(qFromLittleEndian<float>(raw.constData() + 4 * i));
    return v;
}

} // namespace

TEST(wav_reader, reads_what_sox_writes_with_any_chunk_layout)
{
    QTemporaryDir dir;
    struct
    {
        QStringList encoding;
        int channels;
        bool is_float;
    } cases[] = {
        {{"-e", "unsigned-integer", "-b", "8"}, 2, false},
        {{"-e", "signed-integer", "-b", "16"}, 2, false},
        {{"-e", "signed-integer", "-b", "24"}, 2, false},
        {{"-e", "signed-integer", "-b", "32"}, 2, false},
        {{"-e", "floating-point", "-b", "32"}, 2, true},
        {{"-e", "signed-integer", "-b", "16"}, 3, false},
    };
    for (const auto& c : cases) {
        const QString source = dir.filePath(QStringLiteral("sox.wav"));
        QStringList args{QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("1000"), QStringLiteral("-c"),
                         QString::number(c.channels)};
        // 0.1 s at 1000 Hz is 100 frames; each channel gets its own sine at 50, 70 or 90 Hz.
        args << c.encoding << source << QStringLiteral("synth") << QStringLiteral("0.1");
        for (int ch = 0; ch < c.channels; ++ch)
            args << QStringLiteral("sine") << QString::number(50 + 20 * ch);
        run(QStringLiteral("sox"), args);
        const std::vector<double> expected = sox_decoding(source);
        ASSERT_EQ(expected.size(), size_t(100 * c.channels));

        const QByteArray plain = read_file(source);
        const qsizetype data = find_chunk(plain, "data");
        ASSERT_GT(data, 0);
        // The body INFOx is 5 bytes, so the chunk needs a pad byte; placing it before the data
        // checks that the reader honours padding.
        const QByteArray odd_list = chunk("LIST", QByteArray("INFOx"));
        const struct
        {
            const char* name;
            QByteArray bytes;
        } layouts[] = {
            {"plain", plain},
            {"odd LIST before data", with_riff_size(plain.left(data) + odd_list + plain.mid(data))},
            {"LIST after data", with_riff_size(plain + chunk("LIST", QByteArray("INFOabc")))},
        };
        for (const auto& layout : layouts) {
            SCOPED_TRACE(testing::Message() << c.encoding.join(' ').toStdString() << ", " << c.channels
                                            << " channels, " << layout.name);
            const QString path = dir.filePath(QStringLiteral("layout.wav"));
            write_file(path, layout.bytes);
            const wav_content w = read_wav(path);
            ASSERT_TRUE(w.ok);
            EXPECT_EQ(w.channels, c.channels);
            EXPECT_EQ(w.rate, 1000.0);
            ASSERT_EQ(w.frames, 100u);
            for (size_t i = 0; i < expected.size(); ++i) {
                // Integer full scale reads as 10.
                const double ours = c.is_float ? w.values[i] : w.values[i] / 10.0;
                ASSERT_NEAR(ours, expected[i], c.is_float ? 0.0 : 1e-7) << "value " << i;
            }
        }
    }
}

TEST(wav_reader, hand_built_heads)
{
    QTemporaryDir dir;
    const QByteArray floats_2x3 = floats({0.5f, -0.5f, 1.5f, -1.5f, 2.5f, -2.5f});
    // The second 64-bit field holds the real data size, 24 bytes for six floats; the 3 is the
    // frame count.
    const QByteArray ds64 = chunk("ds64", le64(0) + le64(quint64(floats_2x3.size())) + le64(3) + le32(0));
    const QByteArray junk_step_2 = junk(2);
    // 25600 / 3 is about 8533.33, which the integer rate field of fmt can only hold as 8533.
    const double thinned = 25600.0 / 3.0;
    // Integer samples are expected widened to 32 bits and scaled by 10 / 2147483647, with the
    // lowest code at -10. 16-bit 0x7FFF gives 32767 × 65536 × 10 / 2147483647; 8-bit unsigned 0x80
    // is zero and 0x00 is -10. For the JUNK cases: step 2 with fmt rate 1000 gives 500; an exact
    // rate is used only when it lies near the fmt rate, so 5000 is ignored and 8533 stays.
    struct
    {
        const char* name;
        QByteArray bytes;
        int channels;
        double rate;
        std::vector<double> values;
    } cases[] = {
        {"16-bit full scale", wave("RIFF", {fmt(1, 1, 8000, 2, 16), chunk("data", le16(0x8000) + le16(0) + le16(0x7FFF))}),
         1, 8000, {-10.0, 0.0, 32767.0 * 65536.0 * 10.0 / 2147483647.0}},
        {"8-bit unsigned", wave("RIFF", {fmt(1, 1, 8000, 1, 8), chunk("data", QByteArray("\x80\x00\xFF", 3))}), 1, 8000,
         {0.0, -10.0, 127.0 * 16777216.0 * 10.0 / 2147483647.0}},
        // The 32-bit sizes are open; ds64 holds the data size, and the
        // chunk after the data is not read as samples.
        {"BW64 with ds64",
         wave("BW64", {ds64, fmt(3, 2, 1000, 8, 32), chunk("data", 0xFFFFFFFFu, floats_2x3),
                       chunk("axml", QByteArray("<x/>"))}),
         2, 1000, {0.5, -0.5, 1.5, -1.5, 2.5, -2.5}},
        // A thinned recording of the older writer: device rate and step.
        {"device rate with step 2 in JUNK",
         wave("RIFF", {junk_step_2, fmt(3, 2, 1000, 8, 32), chunk("data", floats_2x3)}), 2, 500,
         {0.5, -0.5, 1.5, -1.5, 2.5, -2.5}},
        // A thinned recording of the writer before the exact rate: its fmt
        // rate, rounded.
        {"rounded rate with step 1", wave("RIFF", {junk(1), fmt(3, 2, 8533, 8, 32), chunk("data", floats_2x3)}), 2,
         8533, {0.5, -0.5, 1.5, -1.5, 2.5, -2.5}},
        {"exact rate after the step",
         wave("RIFF", {junk(1, thinned), fmt(3, 2, 8533, 8, 32), chunk("data", floats_2x3)}), 2, thinned,
         {0.5, -0.5, 1.5, -1.5, 2.5, -2.5}},
        // Another program's JUNK holds anything.
        {"a JUNK value far from the fmt rate",
         wave("RIFF", {junk(1, 5000.0), fmt(3, 2, 8533, 8, 32), chunk("data", floats_2x3)}), 2, 8533,
         {0.5, -0.5, 1.5, -1.5, 2.5, -2.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("hand.wav"));
        write_file(path, c.bytes);
        const wav_content w = read_wav(path);
        ASSERT_TRUE(w.ok);
        EXPECT_EQ(w.channels, c.channels);
        EXPECT_EQ(w.rate, c.rate);
        ASSERT_EQ(w.values.size(), c.values.size());
        for (size_t i = 0; i < c.values.size(); ++i)
            EXPECT_NEAR(w.values[i], c.values[i], 1e-12) << i;
    }
    const QString path = dir.filePath(QStringLiteral("junk.wav"));
    // cases[3] is the step-2 JUNK file; its fields come back from the reader, and 3 frames at 500
    // Hz last 0.006 s.
    write_file(path, cases[3].bytes);
    player_file_wav reader(nullptr, path);
    EXPECT_EQ(reader.creation_time().toMSecsSinceEpoch(), 1700000000000);
    EXPECT_EQ(reader.id().toRfc4122(), QByteArray(16, '\x11'));
    EXPECT_EQ(reader.samples_step(), 2);
    EXPECT_DOUBLE_EQ(reader.time(), 3.0 / 500.0);
}

TEST(wav_reader, malformed_heads_are_refused_with_a_log_line)
{
    log_capture log;
    QTemporaryDir dir;
    const QByteArray data = chunk("data", floats({1, 2, 3}));
    const QByteArray good = wave("RIFF", {fmt(3, 1, 1000, 4, 32), data});
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"RF64 head", wave("RF64", {fmt(3, 1, 1000, 4, 32), data})},
        {"not WAVE", QByteArray("RIFF\x10\0\0\0WAVXfmt ", 16)},
        {"no fmt before data", wave("RIFF", {data, fmt(3, 1, 1000, 4, 32)})},
        {"no data", wave("RIFF", {fmt(3, 1, 1000, 4, 32)})},
        {"0 channels", wave("RIFF", {fmt(3, 0, 1000, 4, 32), data})},
        {"block align 0", wave("RIFF", {fmt(3, 1, 1000, 0, 32), data})},
        {"align not a multiple of the channels", wave("RIFF", {fmt(1, 2, 1000, 3, 8), data})},
        {"ADPCM", wave("RIFF", {fmt(2, 1, 1000, 4, 32), data})},
        {"64-bit float", wave("RIFF", {fmt(3, 1, 1000, 8, 64), data})},
        {"40-bit integer", wave("RIFF", {fmt(1, 1, 1000, 5, 40), data})},
        {"rate 0", wave("RIFF", {fmt(3, 1, 0, 4, 32), data})},
        {"short fmt", wave("RIFF", {chunk("fmt ", le16(3) + le16(1) + le32(1000) + le32(4000)), data})},
        {"chunk past the end", wave("RIFF", {fmt(3, 1, 1000, 4, 32), chunk("LIST", 0x7FFFFFF0u, "x"), data})},
        {"extensible of an unknown kind",
         wave("RIFF", {chunk("fmt ", fmt(0xFFFE, 1, 1000, 4, 32).mid(8) + le16(22) + le16(32) + le32(4) +
                                         QByteArray(16, '\x07')),
                       data})},
    };
    // Counts each refused file, so the log must hold exactly one matching line per refusal.
    int refused = 0;
    for (const auto& c : cases) {
        const QString path = dir.filePath(QStringLiteral("bad.wav"));
        write_file(path, c.bytes);
        player_file_wav reader(nullptr, path);
        EXPECT_FALSE(reader.is_ok()) << c.name;
        double out[4] = {};
        size_t pos = 0, count = 4;
        // A refused file still answers reads: the call returns true with no frames.
        EXPECT_TRUE(reader.get_data(out, pos, count, true)) << c.name;
        EXPECT_EQ(count, 0u) << c.name;
        ++refused;
    }
    // Every cut of the head before its samples.
    const qsizetype samples_at = good.size() - 12;
    // The data chunk ends with 3 floats = 12 bytes, so every prefix shorter than size − 12 cuts
    // the head and must be refused.
    for (qsizetype n = 0; n < samples_at; ++n) {
        const QString path = dir.filePath(QStringLiteral("cut.wav"));
        write_file(path, good.left(n));
        EXPECT_FALSE(player_file_wav(nullptr, path).is_ok()) << n << " bytes";
        ++refused;
    }
    EXPECT_EQ(log.lines_matching(not_readable), refused);

    // Cut inside the samples: what is there is read.
    const QString path = dir.filePath(QStringLiteral("cut.wav"));
    // Dropping 3 bytes leaves two whole floats and a partial one; only the two whole values are
    // read.
    write_file(path, good.left(good.size() - 3));
    const wav_content w = read_wav(path);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.values, (std::vector<double>{1, 2}));

    EXPECT_FALSE(player_file_wav(nullptr, dir.filePath(QStringLiteral("missing.wav"))).is_ok());

    // Any byte of the head broken either way: refused or read, never more
    // than the file holds.
    for (qsizetype at = 0; at < samples_at; ++at)
        for (char broken : {'\x00', '\xFF'}) {
            QByteArray bytes = good;
            bytes[at] = broken;
            write_file(path, bytes);
            player_file_wav reader(nullptr, path);
            // Sized for 8 frames of at least one channel, so a refused reader that reports 0
            // channels still gets a nonempty buffer.
            std::vector<double> out(size_t(std::max(reader.channels(), 1)) * 8);
            size_t pos = 0, count = 8;
            reader.get_data(out.data(), pos, count, false);
            // Whatever the mutated head claims, no more than the 3 stored frames may be returned.
            EXPECT_LE(count, 3u) << at;
        }
}

TEST(wav_reader, any_junk_contents_leave_a_usable_rate_or_a_refusal)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("junk.wav"));
    // The exact rate 8533.33 sits in JUNK beside the rounded fmt rate 8533.
    const QByteArray good = wave("RIFF", {junk(1, 25600.0 / 3.0), fmt(3, 1, 8533, 4, 32), chunk("data", floats({1, 2, 3}))});
    // The JUNK chunk: its id and size, then its 44 bytes.
    const qsizetype first = 12, last = 64;
    // The JUNK chunk spans offsets 12 to 63: 12 + 8 + 44 = 64. A mutated file may be refused; if
    // accepted, its rate must be finite and positive, and below 8534. That bound lets 8533 and
    // 8533.33 through but no larger JUNK value.
    const auto check = [&](const QByteArray& bytes, const std::string& what) {
        write_file(path, bytes);
        player_file_wav reader(nullptr, path);
        if (!reader.is_ok())
            return;
        EXPECT_TRUE(std::isfinite(reader.rate()) && reader.rate() > 0.0 && reader.rate() < 8534.0)
            << what << ": rate " << reader.rate();
        double out[8] = {};
        size_t pos = 0, count = 8;
        reader.get_data(out, pos, count, false);
        EXPECT_LE(count, 3u) << what;
    };
    for (qsizetype at = first; at < last; ++at)
        for (char broken : {'\x00', '\xFF', '\x7F'}) {
            QByteArray bytes = good;
            bytes[at] = broken;
            check(bytes, "byte " + std::to_string(at));
        }
    // Every cut that ends inside the JUNK chunk.
    for (qsizetype n = first; n < last; ++n)
        check(good.left(n), "cut at " + std::to_string(n));
    // Random bytes over the chunk, a fixed sequence of them.
    std::mt19937 random(18);
    std::uniform_int_distribution<qsizetype> where(first, last - 1);
    std::uniform_int_distribution<int> how_many(1, 8), value(0, 255);
    for (int round = 0; round < 800; ++round) {
        QByteArray bytes = good;
        for (int k = how_many(random); k > 0; --k)
            bytes[where(random)] = char(value(random));
        check(bytes, "round " + std::to_string(round));
    }
}
