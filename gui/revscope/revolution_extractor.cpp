/*
 * Splits a stream of sample blocks into revolutions. A threshold pulse detector on the tacho
 * channel finds one edge per revolution, and every channel's samples are buffered from the last
 * edge. At each new edge the buffered span is emitted as a revolution_frame, with any angular
 * pulses placed as fractions of the turn. Positions count tacho samples across blocks; the
 * buffers, the last edge and the angular pulse positions all use them and are trimmed together.
 * One mutex guards all state, and any change of settings, rate or time limit restarts from empty.
 */
#include "gui/revscope/revolution_extractor.h"

#include <algorithm>
#include <cmath>

namespace varn::gui::revscope {

namespace {

// One revolution over all channels of a block holds at most this many
// values, whatever the rate and the tacho signal.
constexpr double maximum_revolution_values = 16'000'000;

// Shifting both values by 1 keeps the comparison meaningful near zero, where qFuzzyCompare on the
// raw values treats a tiny value and 0 as different; a NaN always counts as a change.
bool same_setting(double a, double b)
{
    return qFuzzyCompare(a + 1, b + 1);
}

// Only the first channel with an id counts, and process_block compares addresses with it to
// recognise later duplicates.
const channel_frame* first_with_id(const sample_block& block, int id)
{
    for (const channel_frame& channel : block.channels)
        if (channel.id == id)
            return &channel;
    return nullptr;
}

} // namespace

revolution_extractor::revolution_extractor(QObject* parent)
    : QObject(parent)
{
    // Registers the block and frame types so they can cross queued signal connections between
    // threads.
    qRegisterMetaType<sample_block>();
    qRegisterMetaType<revolution_frame>();
}

revolution_extractor::~revolution_extractor()
{
    // Taking the lock waits for a call on another thread that still holds it, before the members
    // are destroyed.
    QMutexLocker lock(&_mutex);
}

void revolution_extractor::configure(bool tacho_detection, int tacho_channel, double tacho_minimum,
                                     double tacho_maximum, bool angular_detection, int angular_channel,
                                     double angular_minimum, double angular_maximum,
                                     int angular_pulses_per_revolution, double first_angular_pulse_degrees,
                                     bool front_edge)
{
    QMutexLocker lock(&_mutex);
    if (tacho_detection == _tacho_detection && tacho_channel == _tacho_channel
        && same_setting(tacho_minimum, _tacho_minimum) && same_setting(tacho_maximum, _tacho_maximum)
        && angular_detection == _angular_detection && angular_channel == _angular_channel
        && same_setting(angular_minimum, _angular_minimum) && same_setting(angular_maximum, _angular_maximum)
        && angular_pulses_per_revolution == _pulses_per_revolution
        && same_setting(first_angular_pulse_degrees, _first_pulse_degrees) && front_edge == _front_edge)
        return;

    _tacho_detection = tacho_detection;
    _tacho_channel = tacho_channel;
    _tacho_minimum = tacho_minimum;
    _tacho_maximum = tacho_maximum;
    _angular_detection = angular_detection;
    _angular_channel = angular_channel;
    _angular_minimum = angular_minimum;
    _angular_maximum = angular_maximum;
    _pulses_per_revolution = std::max(0, angular_pulses_per_revolution);
    _first_pulse_degrees =
        std::isnan(first_angular_pulse_degrees) ? 0.0 : std::clamp(first_angular_pulse_degrees, 0.0, 359.999999);
    _front_edge = front_edge;
    reset_locked();
}

void revolution_extractor::reset()
{
    QMutexLocker lock(&_mutex);
    reset_locked();
}

void revolution_extractor::set_maximum_revolution_seconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return;
    QMutexLocker lock(&_mutex);
    // Clamped to 1–120 s; every accepted value restarts detection, because the sample limit
    // derived from it changes.
    _maximum_revolution_seconds = std::clamp(seconds, 1.0, 120.0);
    reset_locked();
}

void revolution_extractor::process_block(const sample_block& block)
{
    QMutexLocker lock(&_mutex);

    // Unusable settings or blocks change nothing, not even the sample count.
    // A rate that is not finite is as unusable as one of 0.
    if (!_tacho_detection || _tacho_channel < 0 || !(block.rate > 0) || !std::isfinite(block.rate))
        return;
    if (!(_tacho_minimum < _tacho_maximum))
        return;
    if (_angular_detection) {
        if (!(_angular_minimum < _angular_maximum) || _angular_channel < 0)
            return;
        // Tacho and angular detection on one channel are refused when their [minimum, maximum]
        // windows overlap, so that no pulse could fit both.
        if (_angular_channel == _tacho_channel && _angular_maximum >= _tacho_minimum
            && _tacho_maximum >= _angular_minimum)
            return;
    }
    const channel_frame* tacho = first_with_id(block, _tacho_channel);
    if (!tacho || tacho->samples.isEmpty())
        return;
    const channel_frame* angular = nullptr;
    if (_angular_detection) {
        angular = first_with_id(block, _angular_channel);
        if (!angular || angular->samples.isEmpty())
            return;
    }

    // The first usable block, or one at another rate, drops everything collected, because
    // positions counted at one rate cannot be mixed with another.
    if (!(_rate > 0) || !qFuzzyCompare(_rate + 1, block.rate + 1)) {
        reset_locked();
        _rate = block.rate;
    }

    const double channel_count = double(std::max<qsizetype>(1, block.channels.size()));
    // limit caps a revolution in samples. At 50000 samples per second and 10 s it is 500000; with
    // 4 channels the value budget allows 16000000 / 4 = 4000000, so the time bound wins.
    const int limit = int(std::max(1.0, std::min(maximum_revolution_values / channel_count,
                                                 _rate * _maximum_revolution_seconds)));

    // The block's channels with their buffers; a later entry with an id seen
    // before in the block is left out, or it would feed one buffer twice.
    struct source
    {
        channel_buffer* buffer;
        const double* samples;
        qsizetype count;
    };
    std::vector<source> sources;
    sources.reserve(block.channels.size());
    for (const channel_frame& channel : block.channels) {
        if (channel.samples.isEmpty() || first_with_id(block, channel.id) != &channel)
            continue;
        // A buffer made for a new id copies the channel's identity without its samples; later
        // blocks keep that identity.
        auto [it, made] = _buffers.try_emplace(channel.id);
        if (made) {
            it->second.identity = channel;
            it->second.identity.samples.clear();
        }
        sources.push_back({&it->second, channel.samples.constData(), channel.samples.size()});
    }

    // Samples reach the buffers in runs: before an edge is handled every
    // channel holds the block up to and including that sample, just as if
    // each sample had been appended on its own.
    qsizetype appended = 0;
    // appended is the block index every buffer has reached. A shorter channel gets what it has,
    // and end never passes the tacho's length, so samples beyond it are not buffered.
    const auto append_up_to = [&](qsizetype end) {
        for (const source& s : sources) {
            const qsizetype until = std::min(end, s.count);
            if (until > appended)
                s.buffer->append(s.samples + appended, s.samples + until);
        }
        appended = std::max(appended, end);
    };

    const double* tacho_samples = tacho->samples.constData();
    const qsizetype tacho_count = tacho->samples.size();
    const double* angular_samples = angular ? angular->samples.constData() : nullptr;
    const qsizetype angular_count = angular ? angular->samples.size() : 0;
    for (qsizetype i = 0; i < tacho_count; ++i) {
        // An angular sample shares the position of the tacho sample at the same index.
        const qint64 position = _sample_counter++;
        if (i < angular_count) {
            const qint64 pulse = process_pulse_sample(_angular, angular_samples[i], _angular_minimum,
                                                      _angular_maximum, position, _front_edge);
            if (pulse >= 0)
                _angular_positions.push_back(pulse);
        }
        const qint64 edge =
            process_pulse_sample(_tacho, tacho_samples[i], _tacho_minimum, _tacho_maximum, position, _front_edge);
        if (edge >= 0) {
            // Appending through sample i first makes every buffer hold the block up to this edge
            // before the frame is cut and the buffers are trimmed.
            append_up_to(i + 1);
            handle_tacho_edge(edge, limit);
        }
        if (_last_edge >= 0 && position - _last_edge > limit) {
            // No edge for longer than a revolution may last.
            _last_edge = -1;
            _angular_positions.clear();
        }
    }
    append_up_to(tacho_count);

    // With no revolution running, only the last limit samples need keeping, since a revolution
    // starting earlier would exceed the limit anyway.
    if (_last_edge < 0) {
        const qint64 keep = std::max(_buffer_start, _sample_counter - limit);
        trim_buffer_before(keep);
        discard_angular_pulses_before(keep);
    }
}

void revolution_extractor::handle_tacho_edge(qint64 position, int maximum_samples)
{
    // An edge reported at a pulse's start can lie before samples already trimmed away; it is then
    // ignored.
    if (position < _buffer_start)
        return;
    if (_last_edge >= 0) {
        const qint64 length = position - _last_edge;
        // A length below 2 is ignored entirely: the last edge stays and nothing is trimmed.
        if (length < 2)
            return;
        // A longer gap yields no frame, but the revolution still restarts at this edge below.
        if (length <= maximum_samples) {
            revolution_frame frame;
            frame.rate = _rate;
            frame.tacho_channel = _tacho_channel;
            frame.angular_channel = _angular_channel;
            frame.pulses_per_revolution = _pulses_per_revolution;
            frame.first_pulse_degrees = _first_pulse_degrees;
            // Pulses become fractions of the turn: with edges at 1000 and 1500, a pulse at 1125
            // gives 0.25.
            for (const qint64 pulse : _angular_positions)
                if (pulse >= _last_edge && pulse < position)
                    frame.angular_pulses.append(double(pulse - _last_edge) / double(length));
            frame.channels.reserve(qsizetype(_buffers.size()));
            for (const auto& [id, buffer] : _buffers) {
                // Buffers that existed at the previous edge were trimmed to it, so their first
                // length values are this revolution; a shorter buffer gives a shorter channel.
                const qsizetype take = std::min<qint64>(length, buffer.size());
                if (take <= 0)
                    continue;
                channel_frame channel = buffer.identity;
                const double* first = buffer.samples.data() + buffer.head;
                channel.samples = QList<double>(first, first + take);
                frame.channels.append(std::move(channel));
            }
            if (!frame.channels.isEmpty())
                emit revolution_ready(frame);
        }
    }
    trim_buffer_before(position);
    discard_angular_pulses_before(position);
    _last_edge = position;
}

void revolution_extractor::trim_buffer_before(qint64 position)
{
    if (position <= _buffer_start)
        return;
    const qint64 drop = position - _buffer_start;
    for (auto& [id, buffer] : _buffers)
        buffer.drop_front(std::min<qint64>(drop, buffer.size()));
    _buffer_start = position;
}

void revolution_extractor::channel_buffer::drop_front(qsizetype count)
{
    head += size_t(count);
    // head only skips dropped values. The vector is compacted once the skipped part is at least
    // the live part, so with 300 values and head 100 it holds 200 >= 200, which keeps the cost of
    // erase amortised.
    if (head > 0 && 2 * head >= samples.size() - head) {
        samples.erase(samples.begin(), samples.begin() + qsizetype(head));
        head = 0;
    }
}

void revolution_extractor::discard_angular_pulses_before(qint64 position)
{
    // Positions are pushed in the order the detector reports them and so are ascending, which lets
    // a binary search find the first one to keep.
    const auto keep = std::lower_bound(_angular_positions.begin(), _angular_positions.end(), position);
    _angular_positions.erase(_angular_positions.begin(), keep);
}

void revolution_extractor::reset_locked()
{
    // A zero rate makes the next usable block set the rate anew.
    _rate = 0;
    _tacho = pulse_detector{};
    _angular = pulse_detector{};
    _sample_counter = 0;
    _buffer_start = 0;
    _last_edge = -1;
    _angular_positions.clear();
    _buffers.clear();
}

qint64 revolution_extractor::process_pulse_sample(pulse_detector& detector, double value, double minimum,
                                                  double maximum, qint64 position, bool report_start)
{
    if (!std::isfinite(value)) {
        // Disarmed: the signal must be seen below the minimum again.
        detector = pulse_detector{};
        detector.initialised = true;
        return -1;
    }
    const bool below_now = value < minimum;
    // The first finite sample only decides whether the detector starts armed: a signal already
    // above the minimum must first fall below it.
    if (!detector.initialised) {
        detector.initialised = true;
        detector.below = below_now;
    }
    if (!detector.active) {
        if (below_now) {
            detector.below = true;
            return -1;
        }
        // A rise to the minimum or above starts a pulse only when the detector is armed by an
        // earlier sample below the minimum.
        if (!detector.below)
            return -1;
        detector.start = position;
        detector.peak = value;
        detector.below = false;
        detector.active = true;
        return -1;
    }
    detector.peak = std::max(detector.peak, value);
    if (!below_now)
        return -1;
    detector.end = position;
    // A pulse counts only if its peak stays within the window. With minimum 1 and maximum 5,
    // samples 0, 3, 4, 0.5 give a peak of 4, reported at the position of 3 or of 0.5 depending on
    // report_start; a peak of 7 is rejected.
    const bool accepted = minimum <= detector.peak && detector.peak <= maximum;
    const qint64 reported = report_start ? detector.start : detector.end;
    detector = pulse_detector{};
    detector.initialised = true;
    detector.below = true; // this sample is below the minimum: armed at once
    return accepted ? reported : -1;
}

void revolution_extractor::reset_detector(pulse_detector& detector)
{
    detector = pulse_detector{};
}

} // namespace varn::gui::revscope
