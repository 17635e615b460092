// The streamer's id, its two JSON replies and its frame stream, read by the
// plug-in's plain code: a table of cases each, and a bounded fuzz of every
// parser of streamer input.
#include "ADCFlow/big_endian_frames.h"
#include "ADCFlow/streamer_id.h"
#include "ADCFlow/streamer_reply.h"

#include "hw/adc.h"
#include "hw/buffer.h"

#include <QtCore/QBuffer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace varn::adcflow;

namespace {

using fault = streamer_config::fault;

// Every config read in these tests goes through here with the same bounds: the rate factor 10.0,
// hw::buffer::max_length for the ring and hw::adc::max_inputs for the channel count. The fuzz test
// checks accepted replies against these same numbers.
streamer_config read_config(const QByteArray& body, int slot = 0)
{
    return streamer_config::read(body, slot, 10.0, varn::hw::buffer::max_length, varn::hw::adc::max_inputs);
}

QByteArray json(const QJsonObject& o)
{
    // Compact output has no whitespace, so each byte the fuzzer edits falls inside a key, a value
    // or the JSON punctuation.
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The names run c0 to c(n-1). With n = 0 the array is empty, and the table reads that as no
// channels at all.
QJsonArray channels(int n)
{
    QJsonArray list;
    for (int i = 0; i < n; ++i)
        list.append(QJsonObject{{"name", QStringLiteral("c%1").arg(i)}});
    return list;
}

// This baseline is accepted. Slot 0 has dataPort 7002 and two channels. Slot 1 has no dataPort and
// three channels, and the "no data port" row shows that it falls back to 7001. Each table row
// changes one field of this reply.
QJsonObject valid_config()
{
    return QJsonObject{{"status", "RUNNING"},
                       {"rate", 1000},
                       {"slots", QJsonArray{QJsonObject{{"dataPort", 7002}, {"channels", channels(2)}},
                                            QJsonObject{{"channels", channels(3)}}}}};
}

} // namespace

TEST(adcflow_id, normalised_form_and_urls)
{
    struct row
    {
        QString id;
        QString text;
        QString config_url;
        QString slot_state_url;
    } rows[] = {
        {"", "127.0.0.1:7000::0", "http://127.0.0.1:7000/streamerConfig", "http://127.0.0.1:7000/slotState?index=0"},
        {"host", "host:7000::0", "http://host:7000/streamerConfig", "http://host:7000/slotState?index=0"},
        {"host::2", "host:7000::2", "http://host:7000/streamerConfig", "http://host:7000/slotState?index=2"},
        {"host:7100", "host:7100::0", "http://host:7100/streamerConfig", "http://host:7100/slotState?index=0"},
        {"10.0.0.5:7100::3", "10.0.0.5:7100::3", "http://10.0.0.5:7100/streamerConfig",
         "http://10.0.0.5:7100/slotState?index=3"},
        {"host:x::y", "host:0::0", "http://host:0/streamerConfig", "http://host:0/slotState?index=0"},
        {"host::-1", "host:7000::-1", "http://host:7000/streamerConfig", "http://host:7000/slotState?index=-1"},
    };
    for (const auto& r : rows) {
        // Each row is parsed on its own, and a failing expectation names the input id.
        const auto id = streamer_id::parse(r.id);
        EXPECT_EQ(id.text(), r.text) << r.id.toStdString();
        EXPECT_EQ(id.config_url(), r.config_url) << r.id.toStdString();
        EXPECT_EQ(id.slot_state_url(), r.slot_state_url) << r.id.toStdString();
    }
}

// A body that is not a JSON object at all ("<html>", "[1,2]") reports fault::rate, the same fault
// as a missing or bad rate, as the last two rows show.
TEST(adcflow_config, replies_accepted_and_rejected)
{
    // Passing QJsonValue() stores a JSON null under the key rather than removing it. The "no rate"
    // and "no slots" rows rely on this.
    const auto with = [](const char* key, const QJsonValue& value) {
        QJsonObject o = valid_config();
        o[key] = value;
        return json(o);
    };
    // Only slot 0 is changed. Undefined removes the key, and any other value replaces it. The
    // object and the array read out of the reply are copies, so they are written back in order:
    // first the slot into the list, then the list into the reply.
    const auto slot_with = [](const char* key, const QJsonValue& value) {
        QJsonObject o = valid_config();
        QJsonArray slot_list = o["slots"].toArray();
        QJsonObject slot = slot_list[0].toObject();
        if (value.isUndefined())
            slot.remove(key);
        else
            slot[key] = value;
        slot_list[0] = slot;
        o["slots"] = slot_list;
        return json(o);
    };
    QJsonObject no_status = valid_config();
    no_status.remove("status");
    // data_port is the port expected on the result. It is 0 for every rejected row, because a
    // failed read must not leave a partial port.
    struct row
    {
        const char* name;
        QByteArray body;
        int slot;
        fault expected;
        int data_port;
    } rows[] = {
        {"valid", json(valid_config()), 0, fault::none, 7002},
        {"no status", json(no_status), 0, fault::none, 7002},
        {"empty status", with("status", ""), 0, fault::none, 7002},
        {"degraded", with("status", "RUNNING_DEGRADED"), 0, fault::none, 7002},
        {"no data port", json(valid_config()), 1, fault::none, 7001},
        {"stopped", with("status", "STOPPED"), 0, fault::status, 0},
        {"rate 0", with("rate", 0), 0, fault::rate, 0},
        {"no rate", with("rate", QJsonValue()), 0, fault::rate, 0},
        {"rate text", with("rate", "1000"), 0, fault::rate, 0},
        {"rate -5", with("rate", -5), 0, fault::rate, 0},
        {"rate 1e12", with("rate", 1e12), 0, fault::rate, 0},
        {"slot = count", json(valid_config()), 2, fault::slot, 0},
        {"slot -1", json(valid_config()), -1, fault::slot, 0},
        {"no slots", with("slots", QJsonValue()), 0, fault::slot, 0},
        {"port 0", slot_with("dataPort", 0), 0, fault::data_port, 0},
        {"port 65536", slot_with("dataPort", 65536), 0, fault::data_port, 0},
        {"port 7001.5", slot_with("dataPort", 7001.5), 0, fault::data_port, 0},
        {"port text", slot_with("dataPort", "7001"), 0, fault::data_port, 0},
        {"port 65535", slot_with("dataPort", 65535), 0, fault::none, 65535},
        {"no channels", slot_with("channels", QJsonValue::Undefined), 0, fault::channels, 0},
        {"100000 channels", slot_with("channels", channels(100000)), 0, fault::channels, 0},
        {"1000 channels", slot_with("channels", channels(1000)), 0, fault::none, 7002},
        {"not JSON", "<html>", 0, fault::rate, 0},
        {"JSON array", "[1,2]", 0, fault::rate, 0},
    };
    // An accepted row must read the baseline rate of 1000. A rejected row must leave rate 0 and no
    // channels, so a failed read carries no partial data to the device.
    for (const auto& r : rows) {
        const auto c = read_config(r.body, r.slot);
        EXPECT_EQ(int(c.error), int(r.expected)) << r.name;
        EXPECT_EQ(c.data_port, r.data_port) << r.name;
        if (r.expected == fault::none) {
            EXPECT_EQ(c.rate, 1000.0) << r.name;
        } else {
            EXPECT_EQ(c.rate, 0.0) << r.name;
            EXPECT_TRUE(c.channels.isEmpty()) << r.name;
        }
    }
    // A rate each channel could carry, but not all of them in one ring.
    QJsonObject fast = valid_config();
    // With the table's bounds the product checked in the fuzz test is round(1e6 * 10) * 100 = 1e9
    // samples. The expectation holds only while that exceeds buffer::max_length.
    fast["rate"] = 1e6;
    QJsonArray slot_list = fast["slots"].toArray();
    // The slot is replaced whole, so its dataPort is dropped along with the old channels.
    slot_list[0] = QJsonObject{{"channels", channels(100)}};
    fast["slots"] = slot_list;
    EXPECT_EQ(int(read_config(json(fast)).error), int(fault::channels));
    // The status text stays on the result even when the read is rejected for it.
    EXPECT_EQ(read_config(with("status", "STOPPED")).status, "STOPPED");
}

TEST(adcflow_slot_state, reports_with_defaults_for_the_existing_channels)
{
    // The third entry lies past the count of 2 that is asked for, so it must not produce a report.
    const QJsonObject body{{"channels", QJsonArray{QJsonObject{{"sn", 17}, {"adcPort", 3}, {"portState", "IEPE_SHORT"},
                                                               {"isOnline", true}},
                                                   QJsonObject{}, QJsonObject{{"portState", "IEPE_OK"}}}}};
    // At most `count` reports come back, one per existing entry. Missing fields take defaults: sn
    // 0, adc_port -1, port_state "UNDEFINED" and online false.
    const auto reports = port_report::read(json(body), 2);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].sn, 17);
    EXPECT_EQ(reports[0].adc_port, 3);
    EXPECT_EQ(reports[0].port_state, "IEPE_SHORT");
    EXPECT_TRUE(reports[0].online);
    EXPECT_EQ(reports[1].sn, 0);
    EXPECT_EQ(reports[1].adc_port, -1);
    EXPECT_EQ(reports[1].port_state, "UNDEFINED");
    EXPECT_FALSE(reports[1].online);
    // A body that is not JSON gives no reports at all, not `count` reports with defaults.
    EXPECT_TRUE(port_report::read("garbage", 4).empty());
}

TEST(adcflow_frames, whole_frames_are_read_and_a_partial_one_waits)
{
    const QByteArray first = QByteArray::fromHex("3F800000C0000000"   // 1.0, -2.0
                                                 "00000000BF000000"   // 0.0, -0.5
                                                 "7F800000");         // +inf, and 4 bytes of nothing yet
    QByteArray data = first;
    QBuffer in(&data);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // raw is scratch storage that the reader may reuse between calls. Only the returned frame
    // count says how many values in samples are new.
    std::vector<char> raw;
    std::vector<double> samples;
    // With 2 channels a frame is 2 * 4 = 8 bytes, so 20 bytes hold two whole frames and 4 bytes of
    // a third.
    ASSERT_EQ(in.bytesAvailable(), 20);
    EXPECT_EQ(read_whole_frames(in, 2, raw, samples), 2);
    EXPECT_EQ(samples, (std::vector<double>{1.0, -2.0, 0.0, -0.5}));
    // The reader consumes only whole frames, so the 4 trailing bytes stay in the device for a
    // later read.
    EXPECT_EQ(in.bytesAvailable(), 4);
    // 4 bytes are less than one 8-byte frame, so nothing is read.
    EXPECT_EQ(read_whole_frames(in, 2, raw, samples), 0);
    // A channel count of 0 reads nothing and consumes nothing.
    EXPECT_EQ(read_whole_frames(in, 0, raw, samples), 0);
    EXPECT_EQ(in.bytesAvailable(), 4);
}

// Random mutations, truncations and oversized values of valid replies: no
// crash, and whatever is accepted is within the bounds the device relies on.
TEST(adcflow_fuzz, json_replies)
{
    // The seed is fixed and printed so a failing run can be repeated. The timer caps the loop at
    // 20 s on slow machines.
    const unsigned seed = 20261214;
    std::printf("seed %u\n", seed);
    std::mt19937 random(seed);
    const QByteArray config = json(valid_config());
    const QByteArray slot_state = json(QJsonObject{
        {"channels", QJsonArray{QJsonObject{{"sn", 1}, {"adcPort", 2}, {"portState", "IEPE_OK"}, {"isOnline", true}},
                                QJsonObject{{"sn", 3}, {"adcPort", 4}, {"portState", "TACHO"}, {"isOnline", false}}}}});
    // These are doubles at and past the double range, integers past the int range, a bare NaN (not
    // valid JSON), a 4096-byte string and 2001 unclosed brackets for deep nesting.
    const QByteArray oversized[] = {"1e308", "-1e308", "1e999", "99999999999999999999", "-2147483649", "NaN",
                                    "\"" + QByteArray(4096, 'x') + "\"", "[" + QByteArray(2000, '[')};
    // Each call makes 1 to 4 edits. Each edit is one of five kinds at a random position: overwrite
    // a byte, truncate, delete 1 to 8 bytes, insert an oversized token, or swap a digit for one.
    const auto mutate = [&](QByteArray body) {
        const int edits = 1 + int(random() % 4);
        // The empty check stops the edits before random() % body.size() would divide by zero.
        for (int e = 0; e < edits && !body.isEmpty(); ++e) {
            const auto at = qsizetype(random() % unsigned(body.size()));
            switch (random() % 5) {
            case 0: body[at] = char(random()); break;
            case 1: body.truncate(at); break;
            case 2: body.remove(at, 1 + qsizetype(random() % 8)); break;
            case 3: body.insert(at, oversized[random() % std::size(oversized)]); break;
            default: {
                // Replace a number by an oversized value.
                const qsizetype digit = body.indexOf(QByteArray::number(int(random() % 10)), at);
                if (digit >= 0)
                    body.replace(digit, 1, oversized[random() % std::size(oversized)]);
            }
            }
        }
        return body;
    };
    QElapsedTimer time;
    time.start();
    int accepted = 0;
    for (int i = 0; i < 4000 && time.elapsed() < 20000; ++i) {
        // The slot is drawn from -1, 0 and 1, so the negative index is exercised as well as both
        // real slots.
        const auto c = read_config(mutate(config), int(random() % 3) - 1);
        if (c.error == fault::none) {
            ++accepted;
            EXPECT_TRUE(std::isfinite(c.rate) && c.rate > 0.0);
            EXPECT_GE(c.data_port, 1);
            EXPECT_LE(c.data_port, 65535);
            EXPECT_GE(c.channels.size(), 1);
            EXPECT_LE(c.channels.size(), varn::hw::adc::max_inputs);
            // For the baseline reply this is round(1000 * 10) * 2 = 20000 samples, which must fit
            // in one ring.
            EXPECT_LE(std::round(c.rate * 10.0) * double(c.channels.size()), double(varn::hw::buffer::max_length));
        }
        // The count is drawn from 0 to 2 while the reply lists two channels. Mutations can add
        // entries, but the result must never exceed the count asked for.
        const int count = int(random() % 3);
        EXPECT_LE(port_report::read(mutate(slot_state), count).size(), std::size_t(count));
    }
    // Some mutations keep the reply valid; the bounds above were exercised.
    EXPECT_GT(accepted, 0);
}

// Random byte streams cut at random places: only whole frames come out, each
// value as sent.
TEST(adcflow_fuzz, frame_stream)
{
    const unsigned seed = 7107;
    std::printf("seed %u\n", seed);
    std::mt19937 random(seed);
    QElapsedTimer time;
    time.start();
    std::size_t total = 0;
    // Each round uses 1 to 9 channels and 0 to 4999 random bytes. That length is often not a whole
    // number of frames, so a tail is left over.
    for (int round = 0; round < 300 && time.elapsed() < 20000; ++round) {
        const int channels = 1 + int(random() % 9);
        // The bytes are left uninitialised here and are all filled by the loop below.
        QByteArray stream(qsizetype(random() % 5000), Qt::Uninitialized);
        for (auto& b : stream)
            b = char(random());
        QByteArray pending;
        std::vector<char> raw;
        std::vector<double> samples;
        std::vector<double> out;
        // Pieces of random length join what the last read left.
        for (qsizetype at = 0; at < stream.size();) {
            // Each piece is 1 to 97 bytes, or what remains of the stream if that is less. This
            // splits frames at arbitrary byte offsets.
            const qsizetype n = std::min<qsizetype>(stream.size() - at, 1 + qsizetype(random() % 97));
            pending += stream.mid(at, n);
            at += n;
            // A new buffer over `pending` is opened each pass. After the read, `pending` keeps
            // only the bytes past piece.pos(), so a split frame is completed by the next piece.
            QBuffer piece(&pending);
            ASSERT_TRUE(piece.open(QIODevice::ReadOnly));
            const qint64 frames = read_whole_frames(piece, channels, raw, samples);
            // samples may hold more than the new values, so only the first frames * channels
            // values are taken as this read's output.
            ASSERT_EQ(samples.size() >= std::size_t(frames * channels), true);
            out.insert(out.end(), samples.begin(), samples.begin() + std::ptrdiff_t(frames * channels));
            // Less than one frame's bytes may remain, which proves the reader took every whole
            // frame it had.
            ASSERT_LT(piece.bytesAvailable(), 4 * channels);
            pending = pending.mid(piece.pos());
        }
        total += out.size();
        // For example, 4999 bytes with 3 channels give 4999 / 12 = 416 frames, which is 1248
        // values. The trailing 7 bytes never complete a frame.
        const std::size_t whole = std::size_t(stream.size() / (4 * channels)) * std::size_t(channels);
        ASSERT_EQ(out.size(), whole);
        for (std::size_t i = 0; i < whole; ++i) {
            // Frames are contiguous in the stream, so value i sits at byte 4 * i. NaN never equals
            // itself, so two NaNs count as a match.
            const double expected = big_endian_float(reinterpret_cast<const unsigned char*>(stream.constData()) + 4 * i);
            ASSERT_TRUE(out[i] == expected || (std::isnan(out[i]) && std::isnan(expected))) << "value " << i;
        }
    }
    // Printing the total shows how much data the bounded run covered.
    std::printf("%zu values\n", total);
    EXPECT_GT(total, 0u);
}
