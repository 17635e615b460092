/*
 * Tests the vrec format: a 32-bit little-endian length, an XML head in Windows-1251 naming the
 * rate, device, comment and one input per channel, then interleaved little-endian float32 samples.
 * The first test records a generator and reads the file back through player_file_vrec and through
 * an independent Python reader. It also stores ranges and reopens the file to see the channel
 * count survive. The second test builds a head by hand and checks the defaults of missing
 * attributes and reads that run past the end with and without wrapping. The third test requires
 * truncated, empty and malformed files to finish within a time limit, and bad heads to be refused.
 */
#include "recording_fixtures.h"

#include "hw/hw_fixtures.h"

#include "hw/generator.h"
#include "hw/generator_analog_input.h"
#include "hw/player_file_vrec.h"
#include "hw/player_info_file.h"
#include "hw/recorder_vrec.h"

#include "support/python_oracle.h"
#include "support/time_limit.h"

#include <QtCore/QJsonObject>
#include <QtCore/QtEndian>

#include <gtest/gtest.h>

#include <atomic>

using namespace varn;
using namespace varn::test;
using varn::hw::player_file_vrec;

namespace {

// Each value equals its index, so with c channels a value v comes from frame v / c, channel v % c;
// in three channels 2850 is frame 950, channel 0.
std::vector<float> ramp(size_t n)
{
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = float(i);
    return v;
}

} // namespace

TEST(vrec, generator_recording_reads_back_exactly_here_and_in_python)
{
    QTemporaryDir dir;
    hw::generator gen;
    gen.set_config(QJsonObject{{"channels", 2}});
    ASSERT_TRUE(gen.start("g", 1000.0));
    qobject_cast<hw::generator_analog_input*>(gen.ai(0))->set_freq(7.31);
    qobject_cast<hw::generator_analog_input*>(gen.ai(1))->set_freq(13.17);
    // The names mix Cyrillic, typographic quotes and symbols; both readers must return them
    // unchanged.
    const QString names[] = {QStringLiteral("Вибрация опоры 1"), QStringLiteral("Ток фазы «A» µ, Ω")};
    const int colors[] = {0x12ab34, 0xff0000};
    for (int c = 0; c < 2; ++c) {
        gen.ai(c)->set_name(names[c]);
        gen.ai(c)->set_color(colors[c]);
    }
    collector delivered(gen.varn_device());
    hw::recorder_vrec rec({gen.ai(0), gen.ai(1)}, 0.0);
    std::atomic<bool> done{false};
    QObject::connect(&rec, &hw::recorder::finished, &rec, [&] { done = true; }, Qt::DirectConnection);
    // One second at 1000 Hz gives the 1000 frames per channel expected from samples().
    ASSERT_TRUE(rec.start(1.0, "", dir.path(), "rec"));
    ASSERT_TRUE(wait_until([&] { return done.load(); }, 8000));
    gen.stop();
    const QString path = dir.filePath("rec.vrec");

    std::vector<float> ours;
    {
        player_file_vrec file(nullptr, path);
        ASSERT_TRUE(file.is_ok());
        EXPECT_EQ(file.rate(), 1000.0);
        ASSERT_EQ(file.channels(), 2) << "the recorder's sidecar lists the channels too";
        ASSERT_EQ(file.samples(), 1000u);
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(file.file_info()->channel_info(c)["name"].toString(), names[c]);
            EXPECT_EQ(file.color(c), colors[c]);
        }
        // Room for 1000 frames × 2 channels of interleaved values.
        std::vector<double> values(2000);
        size_t pos = 0, count = 1000;
        // pos and count are in-out: count comes back as the number of frames actually read.
        EXPECT_TRUE(file.get_data(values.data(), pos, count, false));
        ASSERT_EQ(count, 1000u);
        ours.assign(values.begin(), values.end());
        EXPECT_GE(delivered.find(ours, 2, 1), 0) << "1000 consecutive delivered frames, bit for bit";

        // Storing ranges saves the sidecar with its channels; the head
        // still decides how many there are.
        std::vector<std::pair<double, double>> ranges{{0.1, 0.2}};
        // The range is in seconds; at 1000 Hz, 0.1 and 0.2 s are stored as frame indices 100 and
        // 200, as read back below.
        file.set_ranges(ranges.begin(), ranges.end());
    }
    // The first player is destroyed at the end of the block, so this opens the file as saved after
    // set_ranges.
    player_file_vrec again(nullptr, path);
    ASSERT_TRUE(again.is_ok());
    EXPECT_EQ(again.channels(), 2);
    EXPECT_EQ(again.file_info()->channels(), 2);
    EXPECT_EQ(again.samples(), 1000u);
    std::vector<std::pair<size_t, size_t>> stored;
    again.get_ranges_indices(std::back_inserter(stored));
    EXPECT_EQ(stored, (std::vector<std::pair<size_t, size_t>>{{100, 200}}));

    // An independent reader: length, Windows-1251 XML, little-endian floats.
    const QByteArray out = python(
        "import sys, struct, xml.etree.ElementTree as et\n"
        "data = open(sys.stdin.readline().strip(), 'rb').read()\n"
        "n = struct.unpack('<I', data[:4])[0]\n"
        "text = data[4:4 + n].decode('cp1251')\n"
        "root = et.fromstring(text.split('?>', 1)[1] if text.startswith('<?xml') else text)\n"
        "inputs = root.find('recorder').findall('input')\n"
        "print(root.get('rate')); print(len(inputs))\n"
        "for i in inputs: print(i.get('name').encode('utf-8').hex()); print(i.get('color'))\n"
        "body = data[4 + n:]\n"
        "for x in struct.unpack('<%df' % (len(body) // 4), body): print(repr(x))\n",
        path.toUtf8() + '\n');
    const QList<QByteArray> lines = out.split('\n');
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0].toDouble(), 1000.0);
    EXPECT_EQ(lines[1], "2");
    for (int c = 0; c < 2; ++c) {
        // The name travels as UTF-8 hex, so non-ASCII text crosses the process pipe unaltered.
        EXPECT_EQ(QString::fromUtf8(QByteArray::fromHex(lines[2 + 2 * c])), names[c]);
        EXPECT_EQ(lines[3 + 2 * c].toInt(), colors[c]);
    }
    const std::vector<double> py = parse_numbers(lines.mid(6).join('\n'));
    // Python prints each float32 widened to double; narrowing it back must reproduce our values
    // bit for bit.
    EXPECT_EQ(std::vector<float>(py.begin(), py.end()), ours);
}

TEST(vrec, head_defaults_encoding_and_positional_reads)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.vrec");
    // Declared windows-1251, Cyrillic in the code page's bytes; the second
    // input has no name and no calibration.
    QByteArray h = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>"
                   "<vrec_header device=\"\xc4\xe0\xf2\xf7\xe8\xea\" rate=\"500\" comment=\"c\" freq=\"7\"><recorder>"
                   "<input name=\"\xcf\xee\xe4\xf8\xe8\xef\xed\xe8\xea\" unit=\"\xec/\xf1\" gain=\"2.5\" color=\"99\"/>"
                   "<input/><input name=\"z\"/></recorder></vrec_header>";
    // 3000 values over three inputs make 1000 frames; at rate 500 that is 2.0 s.
    std::vector<float> s = ramp(3000);
    write_file(path, vrec_bytes(h, s));
    player_file_vrec f(nullptr, path);
    ASSERT_TRUE(f.is_ok());
    // The bare third-from-last input element still counts, so three inputs give three channels.
    EXPECT_EQ(f.channels(), 3);
    EXPECT_EQ(f.time(), 2.0);
    EXPECT_EQ(f.samples(), 1000u);
    EXPECT_EQ(f.comment(), "c");
    EXPECT_EQ(f.getFreq(), "7");
    EXPECT_EQ(f.file_info()->device(), QStringLiteral("Датчик"));
    const QJsonObject first = f.file_info()->channel_info(0);
    EXPECT_EQ(first["name"].toString(), QStringLiteral("Подшипник"));
    EXPECT_EQ(first["unit"].toString(), QStringLiteral("м/с"));
    EXPECT_EQ(first["gain"].toDouble(), 2.5);
    EXPECT_EQ(first["color"].toInt(), 99);
    const QJsonObject second = f.file_info()->channel_info(1);
    // A missing name becomes input_ followed by the index; missing calibration gives gain 1,
    // offset 0, sensitivity 1 and an empty unit.
    EXPECT_EQ(second["name"].toString(), "input_1");
    EXPECT_EQ(second["gain"].toDouble(), 1.0);
    EXPECT_EQ(second["offset"].toDouble(), 0.0);
    EXPECT_EQ(second["sensitivity"].toDouble(), 1.0);
    EXPECT_EQ(second["unit"].toString(), "");

    struct
    {
        bool cyclic;
        size_t count, pos;
        bool result;
        float last; // the last value read
    } cases[] = {
        {false, 50, 0, true, 2999.0f},
        {true, 100, 50, false, 149.0f},
    };
    // Each case asks for 100 frames from frame 950 of 1000. Without wrapping, only 50 remain:
    // count becomes 50, pos 0, and out[149] is frame 999, channel 2, which is 2999. With wrapping,
    // reading goes on from frame 0: pos ends at 50, the call returns false, and out[299] is frame
    // 49, channel 2, which is 149.
    for (const auto& c : cases) {
        // Filled with -1 so that slots the read writes can be told apart from untouched ones.
        std::vector<double> out(300, -1.0);
        size_t pos = 950, count = 100;
        EXPECT_EQ(f.get_data(out.data(), pos, count, c.cyclic), c.result);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(pos, c.pos);
        // Frame 950, channel 0, is ramp value 950 × 3 = 2850 in both cases.
        EXPECT_EQ(out[0], 2850.0);
        EXPECT_EQ(out[c.count * 3 - 1], c.last);
        if (c.count < 100) {
            // After 50 frames × 3 channels = 150 values, the remaining 150 slots of the requested
            // 100 frames must hold zeros.
            EXPECT_EQ(std::count(out.begin() + 150, out.end(), 0.0), 150) << "zeros after the frames read";
        }
    }
}

// Files cut off or lied about: each read ends in time, with a defined
// result, and a head that cannot be trusted is refused.
TEST(vrec, broken_files_never_hang_and_bad_heads_are_refused)
{
    QTemporaryDir dir;
    const QString cut = dir.filePath("cut.vrec");
    // Two channels, 10 whole frames and half of an eleventh.
    std::vector<float> s = ramp(21);
    write_file(cut, vrec_bytes(vrec_head(2, "100"), s));
    const QString empty = dir.filePath("empty.vrec");
    // A valid head with no samples at all.
    write_file(empty, vrec_bytes(vrec_head(2, "100")));

    EXPECT_TRUE(ends_within(std::chrono::seconds(5), [cut] {
        player_file_vrec f(nullptr, cut);
        ASSERT_TRUE(f.is_ok());
        EXPECT_EQ(f.samples(), 10u);
        std::vector<std::pair<size_t, size_t>> ranges{{0, 1000}};
        std::vector<double> out;
        size_t pos = 0, n = 100;
        // The range asks for 1000 frames but only 10 exist; n comes back as 10 and the orphan
        // value 20 is left out.
        EXPECT_TRUE(f.get_data(ranges.cbegin(), ranges.cend(), std::back_inserter(out), pos, n, false));
        EXPECT_EQ(n, 10u);
        EXPECT_EQ(out.back(), 19.0) << "the partial frame is not played";
    })) << "partial last frame";
    EXPECT_TRUE(ends_within(std::chrono::seconds(5), [empty] {
        player_file_vrec f(nullptr, empty);
        ASSERT_TRUE(f.is_ok());
        EXPECT_EQ(f.samples(), 0u);
        std::vector<double> out(200);
        size_t pos = 0, n = 100;
        // Each of the three read overloads is tried on the frameless file with wrapping on, and
        // each must return with nothing read.
        f.get_data(out.data(), pos, n, true);
        EXPECT_EQ(n, 0u);
        bool more = true;
        n = 100;
        f.get_data(out.data(), n, true, more);
        EXPECT_EQ(n, 0u);
        std::vector<std::pair<size_t, size_t>> ranges{{0, 100}};
        std::vector<double> block;
        n = 100;
        EXPECT_TRUE(f.get_data(ranges.cbegin(), ranges.cend(), std::back_inserter(block), pos, n, true));
    })) << "header-only file read cyclically";

    // Rates that are zero, negative, NaN, beyond the range of double or not a number; length
    // prefixes far past the file size; a file too short for its length field; a root element of
    // another name; and XML that never closes.
    const QByteArray bad[] = {
        vrec_bytes(vrec_head(2, "0"), ramp(20)),
        vrec_bytes(vrec_head(2, "-3"), ramp(20)),
        vrec_bytes(vrec_head(2, "nan"), ramp(20)),
        vrec_bytes(vrec_head(2, "1e400"), ramp(20)),
        vrec_bytes(vrec_head(2, "fast"), ramp(20)),
        le32(0x7fffffff) + vrec_head(2, "100"),
        le32(0xffffffff) + vrec_head(2, "100"),
        QByteArray("\x05\x00", 2),
        vrec_bytes("<other rate=\"100\"/>"),
        vrec_bytes("<vrec_header rate=\"100\">"),
    };
    for (const QByteArray& bytes : bad) {
        const QString path = dir.filePath("bad.vrec");
        write_file(path, bytes);
        // Each bad file must be refused, and refused within five seconds.
        EXPECT_TRUE(ends_within(std::chrono::seconds(5), [path] {
            player_file_vrec f(nullptr, path);
            EXPECT_FALSE(f.is_ok());
        })) << bytes.left(60).toStdString();
    }
}
