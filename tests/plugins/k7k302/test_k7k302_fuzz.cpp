// The sensor's peer input, spoilt at random through the real socket: command
// answers by command, the parameter block and the frame stream. Each run has
// a fixed seed (printed) and a bounded count and time; the device must
// neither crash nor hang, must say what it met in the log, and must hand on
// nothing but whole good frames.
#include "k7k302/form_record.h"
#include "k7k302/parameter_record.h"

#include "sensor_fixture.h"

#include "hw/adc.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QRegularExpression>
#include <QtCore/QtEndian>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <random>
#include <set>

using namespace varn::test;
using namespace varn::test::k7k302;
using varn::k7k302::parameter_record;

namespace {

constexpr int frame_size = sensor_simulator::frame_size;

struct fuzz
{
    explicit fuzz(unsigned seed)
        : random(seed)
    {
        std::printf("fuzz seed %u\n", seed);
        std::fflush(stdout);
    }
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
    // Bytes that never hold an 'F', so never the start of a frame head.
    QByteArray garbage(int size)
    {
        QByteArray b(size, '\0');
        for (auto& c : b) {
            c = char(below(256));
            if (c == 'F')
                c = 'G';
        }
        return b;
    }
    std::mutex mutex;
    std::mt19937 random;
};

bool is_ok_answer(const QByteArray& name)
{
    for (const char* n : {"STOP", "SET_PAR", "SYNHR", "FACTORY", "SET_SERIAL", "SET_BAT_CALIBR", "SET_CALIBR"})
        if (name == n)
            return true;
    return false;
}

} // namespace

TEST(k7k302_fuzz, answers_that_lie_by_command_end_in_a_defined_state)
{
    auto f = std::make_shared<fuzz>(31031);
    struct counts
    {
        int answers = 0;
        int short_answers = 0;
    };
    auto seen = std::make_shared<counts>();
    server_session s;
    // No frames: START is answered by garbage, so the stream restarts and
    // the commands keep coming.
    s.sensor.set_frame_limit(0);
    s.sensor.set_answer_hook([f, seen](const QByteArray& name, QByteArray answer) {
        std::lock_guard lock(f->mutex);
        ++seen->answers;
        if (name == "START")
            return f->garbage(frame_size * 3 + f->below(2 * frame_size));
        const int r = f->below(100);
        if (r < 40)
            return answer;
        if (r < 60)
            return f->garbage(int(answer.size()));
        if (r < 70 && is_ok_answer(name))
            return f->below(2) ? QByteArray("ER") : f->garbage(2);
        if (r < 85)
            // Oversized: far more than any answer, now and then more than a frame.
            return answer + f->garbage(1 + f->below(f->below(4) == 0 ? 70000 : 64));
        // Short or missing: each costs a time-out, so only a few.
        if (seen->short_answers < 3 && !answer.isEmpty()) {
            ++seen->short_answers;
            return answer.left(f->below(int(answer.size())));
        }
        return answer;
    });
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(wait_until([&] {
        std::lock_guard lock(f->mutex);
        return seen->answers >= 200;
    }, 60000));

    // Honest again: the device finds its way back to a stream.
    s.sensor.set_answer_hook(nullptr);
    s.sensor.set_frame_limit(-1);
    ASSERT_TRUE(s.device->wait_for_frames(4 * frame_samples, 20000));
    EXPECT_LT(t.elapsed(), 90000);
    std::vector<std::int64_t> frames;
    EXPECT_TRUE(delivered_frames(*s.device, frames));
    EXPECT_FALSE(log_lines(s.log, QStringLiteral("Error answer. Received : ")).empty());
    EXPECT_FALSE(log_lines(s.log, QStringLiteral("[check_stream_head] ERROR")).empty());
    EXPECT_TRUE(s.device->adc()->isRunning());
}

TEST(k7k302_fuzz, parameter_blocks_without_addresses_never_change_the_numbers)
{
    auto f = std::make_shared<fuzz>(31032);
    const QRegularExpression address(QStringLiteral("^(\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3})$"));
    const auto text_at = [](const QByteArray& block, int offset, int width) {
        const char* p = block.constData() + offset;
        return QString::fromLocal8Bit(p, qsizetype(::strnlen(p, std::size_t(width))));
    };
    const QStringList near_misses{"1.2.3", "1.2.3.4.5", "1234.1.1.1", "a.b.c.d", "1.2.3.4\n", " 1.2.3.4", "", "...."};
    // A block of random texts and numbers; its three addresses valid or not.
    const auto block_of = [f, near_misses](bool valid) {
        QByteArray block = f->garbage(parameter_record::size);
        for (int offset : {0, 32, 64, 96})
            if (f->below(2))
                block[offset + f->below(32)] = '\0';
        for (int offset : {128, 144, 160}) {
            QByteArray text = valid ? QByteArray::number(f->below(256)) + '.' + QByteArray::number(f->below(256)) + '.' +
                                          QByteArray::number(f->below(256)) + '.' + QByteArray::number(f->below(256))
                                    : near_misses[f->below(int(near_misses.size()))].toLatin1();
            if (!valid && f->below(3) == 0)
                text = f->garbage(16);
            text = text.left(16);
            std::memset(block.data() + offset, 0, 16);
            std::memcpy(block.data() + offset, text.constData(), std::size_t(text.size()));
        }
        return block;
    };
    struct record
    {
        int answers = 0;
        QByteArray accepted;
    };
    auto seen = std::make_shared<record>();
    server_session s;
    s.sensor.set_answer_hook([&, f, seen](const QByteArray& name, QByteArray answer) {
        if (name != "GET_PAR")
            return answer;
        std::lock_guard lock(f->mutex);
        const int n = seen->answers++;
        if (n > 80)
            return answer;
        QByteArray block;
        for (;;) {
            block = block_of(n == 80);
            const bool valid = address.match(text_at(block, 128, 16)).hasMatch() &&
                               address.match(text_at(block, 144, 16)).hasMatch() &&
                               address.match(text_at(block, 160, 16)).hasMatch();
            if (valid == (n == 80))
                break;
        }
        if (n == 80)
            seen->accepted = block;
        QByteArray serial(4, '\0');
        qToLittleEndian<quint32>(quint32(f->random()), serial.data());
        return serial + block;
    });
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(wait_until([&] {
        std::lock_guard lock(f->mutex);
        return seen->answers >= 40;
    }));

    // The numbers are still the form's.
    parameter_record form;
    varn::k7k302::read_form(s.home.read_form(), form);
    const QByteArray numbers = form.block().mid(parameter_record::numbers_begin,
                                                parameter_record::numbers_end - parameter_record::numbers_begin);
    const auto parameters = [&] { return s.device->adc()->property("parameters").toByteArray(); };
    EXPECT_EQ(parameters().mid(parameter_record::numbers_begin, numbers.size()), numbers);

    // The one block with addresses is taken whole, but for where to listen.
    ASSERT_TRUE(s.device->wait_for_frames(2 * frame_samples));
    QByteArray accepted;
    {
        std::lock_guard lock(f->mutex);
        accepted = seen->accepted;
    }
    ASSERT_EQ(accepted.size(), parameter_record::size);
    const QByteArray now = parameters();
    EXPECT_EQ(now.left(parameter_record::numbers_end), accepted.left(parameter_record::numbers_end));
    EXPECT_EQ(now.mid(parameter_record::numbers_end), form.block().mid(parameter_record::numbers_end));
    EXPECT_GE(log_lines(s.log, QStringLiteral("[GET_PAR] network fields are not addresses")).size(), 80u);
}

TEST(k7k302_fuzz, a_spoilt_frame_stream_delivers_only_whole_good_frames)
{
    auto f = std::make_shared<fuzz>(31033);
    auto good = std::make_shared<std::set<std::int64_t>>();
    constexpr std::int64_t spoilt_frames = 600;
    server_session s;
    s.sensor.set_pace(100, 2);
    s.sensor.set_frame_hook([f, good](std::int64_t index, QByteArray frame) {
        std::lock_guard lock(f->mutex);
        const int r = index < spoilt_frames ? f->below(100) : 0;
        if (r < 70) {
            good->insert(index);
            return frame;
        }
        if (r < 76) {
            frame[f->below(6)] ^= char(1 + f->below(255));
            return frame;
        }
        if (r < 82) {
            quint32 count = quint32(f->random());
            if (count == 896)
                count = 0;
            qToLittleEndian<quint32>(count, frame.data() + 8);
            return frame;
        }
        if (r < 88) {
            // Another batch number: still a good frame.
            qToLittleEndian<quint32>(quint32(f->random()), frame.data() + 12);
            good->insert(index);
            return frame;
        }
        if (r < 94)
            // Its front lost on the way.
            return frame.mid(1 + f->below(frame_size - 1));
        // A run of bytes ahead of it, now and then longer than frames.
        good->insert(index);
        return f->garbage(1 + f->below(f->below(3) == 0 ? 4 * frame_size : 64)) + frame;
    });
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(s.start());
    ASSERT_TRUE(wait_until([&] { return s.sensor.frames_sent() >= spoilt_frames; }, 60000));
    const std::size_t before = s.device->frames();
    ASSERT_TRUE(s.device->wait_for_frames(before + 10 * frame_samples, 20000));
    EXPECT_LT(t.elapsed(), 90000);

    std::vector<std::int64_t> frames;
    ASSERT_TRUE(delivered_frames(*s.device, frames));
    std::lock_guard lock(f->mutex);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_TRUE(good->count(frames[i])) << "frame " << frames[i] << " was not sent whole";
        if (i > 0) {
            EXPECT_GT(frames[i], frames[i - 1]);
        }
    }
    EXPECT_GE(frames.size(), 60u);
    EXPECT_FALSE(log_lines(s.log, QStringLiteral("[check_stream_head] ERROR")).empty());
    EXPECT_FALSE(log_lines(s.log, QStringLiteral("Err crnt")).empty());
    EXPECT_EQ(s.device->lost_buffers(), 0);
}
