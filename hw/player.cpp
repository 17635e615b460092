/*
 * Plays one recording as a device: start picks a reader by the file's suffix, builds one channel
 * per recorded channel and, when asked with rate 0, runs the thread. The thread reads a step of
 * frames per interval through the playing ranges, waiting interval / speed ms between steps,
 * optionally low-pass filters and thins them, and delivers them into the ring in pieces. Ranges
 * are set under a mutex, the other settings as atomics; a run copies the ranges, thinning and
 * play-all flag when it begins, while speed, interval and the cyclic flag are read at every step.
 */
#include "hw/player.h"

#include "hw/buffer.h"
#include "hw/player_analog_input.h"
#include "hw/player_file_mera.h"
#include "hw/player_file_vrec.h"
#include "hw/player_file_wav.h"
#include "hw/player_info_file.h"

#include "core/device.h"
#include "core/logger.h"

#include "iir/design.h"

#include <QtCore/QFileInfo>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace varn::hw {

namespace {

const QString tag = QStringLiteral("player");

// The largest thinning: far beyond any useful rate, far below overflow.
constexpr double max_decimation = 1 << 30;

// Seconds at a rate to a frame index, by truncation; negative times are
// frame 0 and huge ones stay far below overflow.
size_t to_frame(double seconds, double rate)
{
    // Example: 2.5 s at 1000 Hz is frame 2500, -1 s is frame 0.
    const double f = seconds * rate;
    return f > 0.0 ? size_t(std::min(f, 9.0e18)) : 0;
}

} // namespace

player::player(QObject* parent)
    : adc(parent, true)
{
    _device->set_name(tr("player"));
    _device->set_status(varn::device::status_idle);
}

player::~player()
{
    stop();
}

QString player::type() const
{
    return QStringLiteral("player");
}

size_t player::step_frames(double interval_ms, double rate)
{
    // Frames per step, rounded: 100 ms at 44100 Hz gives 4410; a step under half a frame gives 0.
    const double n = std::round(interval_ms * rate / 1000.0);
    return n > 0.0 ? size_t(std::min(n, 9.0e18)) : 0;
}

double player::step_pause_ms(double interval_ms, double speed)
{
    // Speed scales only the pause, not the step: 100 ms at speed 2 waits 50 ms, at speed 100 it
    // waits 1 ms.
    return interval_ms / speed;
}

bool player::start(QString id, double rate)
{
    stop();
    _device->set_status(varn::device::status_init);
    if (id != _id) {
        _id = id;
        _device->clear();
        delete _file;
        _file = nullptr;
        const QString suffix = QFileInfo(id).suffix().toLower();
        if (suffix == QLatin1String("vrec"))
            _file = new player_file_vrec(this, id);
        else if (suffix == QLatin1String("wav"))
            _file = new player_file_wav(this, id);
        else if (suffix == QLatin1String("mera"))
            _file = new player_file_mera(this, id);
        // An unknown suffix or a file the reader rejects leaves no file: zero channels, rate 0 and
        // failed status, yet start still returns true.
        if (_file && !_file->is_ok()) {
            delete _file;
            _file = nullptr;
        }
        if (_file) {
            // The device's rate is the thinned one, e.g. 48000 Hz with decimation 4 gives 12000
            // Hz.
            _rate = _file->rate() / double(_decimation.load());
            _count_ai = _file->channels();
            for (int i = 0; i < _count_ai; ++i)
                _device->add_ai(new player_analog_input(_rate, _file->file_info()->channel_info(i), _device));
            _buffer->set(_rate, _buffer_time, _count_ai);
            _device->set_name(tr("player") + QLatin1Char('[') + QFileInfo(id).fileName() + QLatin1Char(']'));
        } else {
            _count_ai = 0;
            _rate = 0.0;
            _device->set_name(tr("player"));
        }
        _device->set_id(id);
        _play_time.store(0.0);
    } else if (_file) {
        // The same recording again: the thinning may have changed.
        _rate = _file->rate() / double(_decimation.load());
        for (int i = 0; i < _device->count_ai(); ++i)
            _device->ai(size_t(i))->set_rate(_rate);
        _buffer->set(_rate, _buffer_time, _count_ai);
    }
    _device->set_rate(_rate);
    _device->set_status(_file ? varn::device::status_idle : varn::device::status_fail);
    // Only rate 0 plays; any other rate, such as -1, just opens the recording.
    if (_file && std::abs(rate) < 1e-9) {
        // Set here, not by the thread: a stop right after this start must
        // not be overtaken by the thread's own start.
        _is_running.store(true);
        _is_suspended.store(false);
        QThread::start(QThread::LowPriority);
    }
    return true;
}

void player::start()
{
    // A running player is left alone; otherwise it replays its current recording with its data
    // purged.
    if (isRunning())
        return;
    purge();
    start(_id, 0.0);
}

void player::purge()
{
    if (_file)
        _file->purge_buffer();
    for (int i = 0; i < _device->count_ai(); ++i)
        _device->ai(size_t(i))->purge();
}

void player::set_intervalms(double ms)
{
    // Accepted from 1 ms to one hour, stored as whole milliseconds.
    if (!std::isfinite(ms) || ms < 1.0 || ms > 3.6e6) {
        logger::warning(tag, tr("step of %1 ms refused, %2 ms kept").arg(ms).arg(_interval_ms.load()));
        return;
    }
    _interval_ms.store(size_t(ms));
}

void player::set_ranges(std::vector<frame_range>::const_iterator first, std::vector<frame_range>::const_iterator last)
{
    std::lock_guard lock(_ranges_mutex);
    _ranges.assign(first, last);
}

void player::set_custom_ranges(const QJsonArray& ranges)
{
    // Seconds go to frames of the recording, not of the thinned output; without a file the rate is
    // 0 and every bound becomes frame 0.
    const double rate = _file ? _file->rate() : 0.0;
    std::vector<frame_range> frames;
    for (const auto& r : ranges) {
        const auto o = r.toObject();
        // Entries that are not objects, or empty ones, are skipped.
        if (o.isEmpty())
            continue;
        frames.emplace_back(to_frame(o.value(QStringLiteral("min")).toDouble(), rate),
                            to_frame(o.value(QStringLiteral("max")).toDouble(), rate));
    }
    std::lock_guard lock(_ranges_mutex);
    _ranges = std::move(frames);
}

QJsonArray player::custom_ranges() const
{
    const double rate = _file ? _file->rate() : 0.0;
    // The round trip truncates to whole frames: 0.0015 s at 1000 Hz comes back as 0.001 s.
    const auto seconds = [rate](size_t frame) { return rate > 0.0 ? double(frame) / rate : 0.0; };
    QJsonArray list;
    std::lock_guard lock(_ranges_mutex);
    for (const auto& [begin, end] : _ranges)
        list.append(QJsonObject{{QStringLiteral("min"), seconds(begin)}, {QStringLiteral("max"), seconds(end)}});
    return list;
}

QJsonArray player::stored_ranges() const
{
    QJsonArray list;
    if (!_file)
        return list;
    std::vector<std::pair<double, double>> ranges;
    _file->get_ranges(std::back_inserter(ranges));
    for (const auto& [left, right] : ranges)
        list.append(QJsonObject{{QStringLiteral("min"), left}, {QStringLiteral("max"), right}});
    return list;
}

std::vector<player::frame_range> player::effective_ranges() const
{
    std::vector<frame_range> ranges;
    {
        std::lock_guard lock(_ranges_mutex);
        ranges = _ranges;
    }
    // Custom ranges win; only when none are set are the recording's own ranges used, as frame
    // indices.
    if (ranges.empty() && _file)
        _file->get_ranges_indices(std::back_inserter(ranges));
    return ranges;
}

size_t player::total_samples() const
{
    if (!_file)
        return 0;
    // Only frames the recording has can be played: ranges reaching past its
    // end count up to the end.
    const size_t length = size_t(_file->samples());
    auto ranges = effective_ranges();
    if (ranges.empty())
        return length;
    // Clipped to the recording, so no range counts frames past its end and a range starting past
    // the end becomes empty.
    for (auto& [begin, end] : ranges) {
        end = std::min(end, length);
        begin = std::min(begin, end);
    }
    // The union of ranges sorted by their begin.
    size_t sum = 0;
    // The merge assumes ranges sorted by begin. Example: length 350, ranges [0,100), [50,200),
    // [300,400) clip to [300,350) and give 200 + 50 = 250 frames.
    auto [b, e] = ranges.front();
    for (auto it = ranges.begin() + 1; it != ranges.end(); ++it) {
        if (e < it->first) {
            sum += e - b;
            b = it->first;
            e = it->second;
        } else {
            e = std::max(e, it->second);
        }
    }
    return sum + (e - b);
}

double player::total_time() const
{
    return _file ? double(total_samples()) / _file->rate() : 0.0;
}

size_t player::play_samples() const
{
    if (!_file)
        return 0;
    // Play-all ignores the ranges and plays the whole recording.
    return _is_play_all.load() ? size_t(_file->samples()) : total_samples();
}

double player::play_time() const
{
    return _file ? double(play_samples()) / _file->rate() : 0.0;
}

void player::get_parameter(int idx, QVariant& value)
{
    switch (idx) {
    case 0: value = total_time(); break;
    case 1: value = _play_time.load(); break;
    case 2: value = _is_cyclic.load(); break;
    case 3: value = _speed.load(); break;
    case 4:
        if (_file)
            value = _file->file_info()->data();
        break;
    case 5:
        if (_file)
            value = _file->rate() / double(_decimation.load());
        else
            value = 0;
        break;
    case 6: value = _file_time.load(); break;
    case 7: value = _uuid; break;
    case 8: value = _id; break;
    default: break;
    }
}

void player::set_parameter(int idx, const QVariant& value)
{
    switch (idx) {
    case 2: _is_cyclic.store(value.toBool()); break;
    case 3: {
        bool ok = false;
        const double speed = value.toDouble(&ok);
        if (!ok || !std::isfinite(speed) || speed <= 0.0) {
            logger::warning(tag, tr("speed %1 refused, %2 kept").arg(value.toString()).arg(_speed.load()));
            return;
        }
        _speed.store(speed);
        break;
    }
    case 5: {
        // Without a file the factor resets to 1 and the value is ignored.
        if (!_file) {
            _decimation.store(1);
            return;
        }
        bool ok = false;
        const double rate = value.toDouble(&ok);
        if (!ok || !std::isfinite(rate) || rate <= 0.0) {
            logger::warning(tag, tr("output rate %1 refused").arg(value.toString()));
            return;
        }
        // The requested output rate becomes a whole thinning factor: 48000 Hz asked for 12000
        // gives 4, asked for 100000 rounds to 0 and falls back to 1, and a tiny request is capped
        // at 2^30. It takes effect at the next start.
        const double d = std::round(_file->rate() / rate);
        _decimation.store(d <= 0.0 ? 1 : int(std::min(d, max_decimation)));
        break;
    }
    default: break;
    }
}

void player::save(QDomElement& root_element)
{
    adc::save(root_element);
    // Loading opens the recording without playing it.
    root_element.setAttribute(QStringLiteral("rate"), -1);
}

void player::deliver(std::vector<double>& block, size_t frames)
{
    const size_t channels = size_t(_count_ai);
    // A step longer than half the ring goes in pieces, so that the ring
    // never overruns.
    const size_t piece = std::max<size_t>(1, _buffer->size() / 2 / channels) * channels;
    for (size_t done = 0, n = frames * channels; done < n;) {
        const size_t k = std::min(piece, n - done);
        set_ai_data(block.data() + done, int(k));
        done += k;
    }
}

void player::run()
{
    using clock = std::chrono::steady_clock;
    _device->set_status(varn::device::status_ok);
    player_file& file = *_file;
    const double rate = file.rate();
    const double dt = 1.0 / rate;
    const size_t channels = size_t(_count_ai);
    size_t pos = 0;
    uint64_t read = 0;
    _play_time.store(0.0);
    _file_time.store(0.0);

    const bool all = _is_play_all.load();
    const size_t target = _target_samples.load();
    std::vector<frame_range> ranges;
    // Play-all plays from frame 0 up to the target, or the whole recording when no target is set.
    if (all)
        ranges = {{0, target != 0 ? target : size_t(file.samples())}};
    else
        ranges = effective_ranges();

    const int decimation = _decimation.load();
    std::vector<iir::cascade> filters;
    if (decimation != 1) {
        iir::design_parameters s;
        s.rate = rate;
        s.order = 8;
        // 8th-order elliptic low-pass at the output rate / 2.56, e.g. 48000 Hz thinned by 4 cuts
        // at 4687.5 Hz, below the 6000 Hz half of the output rate. A failed design is only logged;
        // one cascade per channel keeps each channel's filter state apart.
        s.frequency = rate / double(decimation) / 2.56;
        s.ripple = 0.0;
        s.slope = 1.0;
        const auto design = iir::design(iir::family::elliptic, iir::type::lowpass, s);
        if (design.outcome == iir::outcome::failed)
            logger::warning(tag, tr("thinning filter: %1").arg(QString::fromStdString(design.reason)));
        filters.assign(channels, design.sections);
    }

    std::vector<double> block;
    auto last = clock::now();
    while (_is_running.load()) {
        const auto now = clock::now();
        const double interval = double(_interval_ms.load());
        const double pause = step_pause_ms(interval, _speed.load());
        const double waited = std::chrono::duration<double, std::milli>(now - last).count();
        if (waited < pause) {
            // Sleeps at most 10 ms at a time, so a stop or a speed change is seen soon.
            const double left = std::min(pause - waited, 10.0);
            _sleeper.sleep_for(std::chrono::microseconds(std::max<qint64>(1, qint64(left * 1000.0))));
            continue;
        }
        size_t n = step_frames(interval, rate);
        if (_is_suspended.load()) {
            _sleeper.sleep_ms(1);
            // While suspended no frames are read, and the pause restarts from each check, so a
            // resume waits a full pause before reading.
            last = now;
            continue;
        }
        // Without a target, play-all follows the recording's current length at every step.
        if (all && target == 0)
            ranges = {{0, size_t(file.samples())}};
        block.clear();
        const bool finished =
            file.get_data(ranges.cbegin(), ranges.cend(), std::back_inserter(block), pos, n, _is_cyclic.load());
        size_t kept = n;
        if (!filters.empty()) {
            kept = 0;
            for (size_t f = 0; f < n; ++f) {
                double* frame = block.data() + f * channels;
                for (size_t c = 0; c < channels; ++c)
                    frame[c] = filters[c].process(frame[c]);
                // Kept by the frame's index since the run began, so the thinning phase carries
                // across steps: with decimation 4 and 4410 frames read, the step's frame 2 (index
                // 4412) is kept. Kept frames are moved down in place.
                if ((read + f) % uint64_t(decimation) == 0) {
                    if (kept != f)
                        std::copy_n(frame, channels, block.data() + kept * channels);
                    ++kept;
                }
            }
            read += n;
        }
        if (kept > 0)
            deliver(block, kept);
        _play_time.store(_play_time.load() + double(n) * dt);
        _file_time.store(double(pos) * dt);
        // A run ends when reading has finished, whatever frames were hoped
        // for: a target beyond the recording must not keep it going.
        if (finished) {
            if (!_is_cyclic.load())
                _play_time.store(double(total_samples()) / rate);
            break;
        }
        // The next pause is counted from the start of this step, so reading and delivering time
        // eats into it.
        last = now;
    }
    _buffer->pop_tail();
    _device->set_status(varn::device::status_idle);
}

} // namespace varn::hw
