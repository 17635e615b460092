#pragma once

#include "gui/revscope/order_spectrum_accumulator.h"
#include "gui/revscope/revolution_extractor.h"
#include "gui/revscope/widget.h"

#include <QtCore/QMutexLocker>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace varn::gui::revscope {

// Read-only view of private state that the public interface does not show:
// how much the extractor holds and what configure stored.
struct test_access
{
    static qsizetype largest_buffer(revolution_extractor& e)
    {
        QMutexLocker lock(&e._mutex);
        qsizetype largest = 0;
        for (const auto& [id, buffer] : e._buffers)
            largest = std::max(largest, buffer.size());
        return largest;
    }
    // Samples kept in memory, the dropped ones not yet compacted included.
    static qsizetype largest_held(revolution_extractor& e)
    {
        QMutexLocker lock(&e._mutex);
        qsizetype largest = 0;
        for (const auto& [id, buffer] : e._buffers)
            largest = std::max(largest, qsizetype(buffer.samples.size()));
        return largest;
    }
    static qsizetype angular_positions(revolution_extractor& e)
    {
        QMutexLocker lock(&e._mutex);
        return qsizetype(e._angular_positions.size());
    }
    static double maximum_revolution_seconds(revolution_extractor& e)
    {
        QMutexLocker lock(&e._mutex);
        return e._maximum_revolution_seconds;
    }
    static order_spectrum_configuration configuration(const order_spectrum_accumulator& a)
    {
        return a._configuration;
    }

    // The panel's accumulator, as its configuration and the revolutions it
    // has taken of channel `id` (kept spectra × revolutions per FFT plus the
    // open batch; true only while no more spectra were made than averaged).
    static order_spectrum_configuration configuration(widget& w)
    {
        QMutexLocker lock(&w._mutex);
        return w._accumulator._configuration;
    }
    static int revolutions_taken(widget& w, int id)
    {
        QMutexLocker lock(&w._mutex);
        const order_spectrum_accumulator& a = w._accumulator;
        return int(a._history.value(id).size()) * a._configuration.revolutions_per_fft + a._revolutions;
    }
    static bool pending(widget& w)
    {
        QMutexLocker lock(&w._mutex);
        return w._revolution_pending || w._spectrum_pending;
    }
    // The figures of a revolution, as the timer fills them.
    static void show_info(widget& w, const revolution_frame& revolution) { w.update_revolution_info(revolution); }
};

} // namespace varn::gui::revscope

namespace revscope_test {

using namespace varn::gui::revscope;

inline const double not_a_number = std::numeric_limits<double>::quiet_NaN();
inline const double infinity = std::numeric_limits<double>::infinity();

struct pulse
{
    qsizetype start;
    double height = 5.0;
    int width = 3;
};

// A tacho signal at 0 with rectangular pulses.
inline QList<double> pulse_train(qsizetype length, const std::vector<pulse>& pulses, double base = 0.0)
{
    QList<double> s(length, base);
    for (const pulse& p : pulses)
        for (qsizetype i = p.start; i < std::min(length, p.start + p.width); ++i)
            s[i] = p.height;
    return s;
}

// Evenly spaced pulses: first, first + period, … below length.
inline std::vector<pulse> every(qsizetype period, qsizetype first, qsizetype length, double height = 5.0)
{
    std::vector<pulse> p;
    for (qsizetype s = first; s < length; s += period)
        p.push_back({s, height});
    return p;
}

// Sample i is i: shows which stream positions a frame holds.
inline QList<double> ramp(qsizetype length)
{
    QList<double> s(length);
    for (qsizetype i = 0; i < length; ++i)
        s[i] = double(i);
    return s;
}

inline channel_frame channel(int id, QList<double> samples, const QString& name = {})
{
    channel_frame c;
    c.id = id;
    c.name = name.isEmpty() ? QStringLiteral("ch%1").arg(id) : name;
    c.path = QStringLiteral("dev/") + c.name;
    c.unit = QStringLiteral("V");
    c.color = 0x102030 + id;
    c.samples = std::move(samples);
    return c;
}

// The stream of whole channels cut into blocks of `block_size` samples.
inline std::vector<sample_block> blocks_of(const QList<channel_frame>& stream, double rate, qsizetype block_size)
{
    qsizetype length = 0;
    for (const auto& c : stream)
        length = std::max(length, c.samples.size());
    std::vector<sample_block> blocks;
    for (qsizetype from = 0; from < length; from += block_size) {
        sample_block b;
        b.rate = rate;
        for (const auto& c : stream) {
            channel_frame part = c;
            part.samples = c.samples.mid(from, block_size);
            b.channels.append(part);
        }
        blocks.push_back(b);
    }
    return blocks;
}

// Collects the frames of an extractor, each with the number of blocks fed
// when it was emitted.
struct frame_log
{
    std::vector<revolution_frame> frames;
    std::vector<qsizetype> emitted_at;
    qsizetype blocks_fed = 0;

    explicit frame_log(revolution_extractor& e)
    {
        QObject::connect(&e, &revolution_extractor::revolution_ready, &e, [this](const revolution_frame& f) {
            frames.push_back(f);
            emitted_at.push_back(blocks_fed);
        }, Qt::DirectConnection);
    }
    void feed(revolution_extractor& e, const std::vector<sample_block>& blocks)
    {
        for (const auto& b : blocks) {
            e.process_block(b);
            ++blocks_fed;
        }
    }
};

// Tacho on id 0 between min and max, no angular detection.
inline void configure_tacho(revolution_extractor& e, double minimum = 2.5, double maximum = 10.0,
                            bool front_edge = true)
{
    e.configure(true, 0, minimum, maximum, false, -1, 0, 1, 0, 0, front_edge);
}

inline bool same_channel(const channel_frame& a, const channel_frame& b)
{
    return a.id == b.id && a.path == b.path && a.name == b.name && a.unit == b.unit && a.color == b.color
        && a.samples == b.samples;
}

inline bool same_frame(const revolution_frame& a, const revolution_frame& b)
{
    if (a.channels.size() != b.channels.size())
        return false;
    for (qsizetype i = 0; i < a.channels.size(); ++i)
        if (!same_channel(a.channels[i], b.channels[i]))
            return false;
    return a.angular_pulses == b.angular_pulses && a.rate == b.rate && a.tacho_channel == b.tacho_channel
        && a.angular_channel == b.angular_channel && a.pulses_per_revolution == b.pulses_per_revolution
        && a.first_pulse_degrees == b.first_pulse_degrees;
}

} // namespace revscope_test
