/*
 * Collects revolutions that are already at equal angle steps into per-channel batches. When a
 * batch reaches the configured revolution count, each complete channel batch becomes one power
 * spectrum through hann_power_spectrum, the newest few are kept per channel, and their average is
 * returned as amplitudes. configure normalises the settings and drops collected data only on a
 * real change. add_revolution_frame resamples a time-equal revolution and derives its speed before
 * handing it to add_revolution. restart_batch clears the batch after every completed one, while
 * the spectrum history lasts until reset or reconfiguration.
 */
#include "gui/revscope/order_spectrum_accumulator.h"

#include "gui/revscope/angle_resampling.h"
#include "gui/revscope/power_spectrum.h"

#include <algorithm>
#include <cmath>

namespace varn::gui::revscope {

namespace {

bool is_power_of_two(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

// A power of two up to the cap; a larger value becomes the cap, any other the
// fallback.
int power_of_two_or(int value, int cap, int fallback)
{
    // The cap is tested first, so 100000 becomes 65536, while 1000, which is not a power of two,
    // falls back to 1024; zero and negative values also take the fallback.
    if (value > cap)
        return cap;
    return is_power_of_two(value) ? value : fallback;
}

} // namespace

void order_spectrum_accumulator::configure(const order_spectrum_configuration& configuration)
{
    order_spectrum_configuration c;
    c.samples_per_revolution =
        power_of_two_or(configuration.samples_per_revolution, maximum_samples_per_revolution, 1024);
    c.revolutions_per_fft = power_of_two_or(configuration.revolutions_per_fft, maximum_revolutions_per_fft, 4);
    c.averages = std::clamp(configuration.averages, 1, 100);
    // Orders above half the samples per revolution have no line; a NaN fails
    // the comparison and becomes 1.
    c.maximum_order = std::min(configuration.maximum_order, c.samples_per_revolution / 2.0);
    if (!(c.maximum_order >= 1))
        c.maximum_order = 1;

    // Only a real change drops collected data; maximum_order is at least 1 here, so qFuzzyCompare
    // never meets its zero case.
    if (c.samples_per_revolution == _configuration.samples_per_revolution
        && c.revolutions_per_fft == _configuration.revolutions_per_fft && c.averages == _configuration.averages
        && qFuzzyCompare(c.maximum_order, _configuration.maximum_order))
        return;
    _configuration = c;
    drop_collected();
}

void order_spectrum_accumulator::reset()
{
    drop_collected();
}

void order_spectrum_accumulator::drop_collected()
{
    _history.clear();
    restart_batch();
}

// Clears only the running batch; the per-channel history of past spectra stays, so averaging
// continues across batches.
void order_spectrum_accumulator::restart_batch()
{
    _collected.clear();
    _identities.clear();
    _revolutions = 0;
    _rpm_sum = 0;
    _all_corrected = true;
}

std::optional<order_spectrum_frame> order_spectrum_accumulator::add_revolution(const revolution_frame& revolution,
                                                                               double rpm, bool angular_correction,
                                                                               bool hann_window)
{
    // A revolution with an unusable speed is not counted at all, so it shifts neither the batch
    // count nor its mean rpm.
    if (!std::isfinite(rpm) || rpm <= 0)
        return std::nullopt;
    const int samples = _configuration.samples_per_revolution;
    const int revolutions = _configuration.revolutions_per_fft;
    const qsizetype length = qsizetype(samples) * revolutions;

    bool collected = false;
    for (const channel_frame& channel : revolution.channels) {
        // A channel of any other length cannot join a length-point FFT and is skipped for this
        // revolution.
        if (channel.id == revolution.tacho_channel || channel.samples.size() != samples)
            continue;
        QList<double>& batch = _collected[channel.id];
        if (batch.isEmpty())
            batch.reserve(length);
        batch.append(channel.samples);
        _identities.insert(channel.id, {channel.name, channel.unit, channel.color});
        collected = true;
    }
    // A revolution that contributes no channel does not count towards the batch.
    if (!collected)
        return std::nullopt;

    ++_revolutions;
    _rpm_sum += rpm;
    _all_corrected = _all_corrected && angular_correction;
    if (_revolutions < revolutions)
        return std::nullopt;

    // Both factors are capped in configure, so neither product leaves int.
    const int lines = int(std::min<double>(length / 2, std::floor(revolutions * _configuration.maximum_order)));
    order_spectrum_frame frame;
    frame.orders.reserve(lines + 1);
    for (int i = 0; i <= lines; ++i)
        frame.orders.append(double(i) / revolutions);
    frame.rpm = _rpm_sum / _revolutions;
    frame.revolutions = _revolutions;
    frame.angular_correction = _all_corrected;

    for (auto it = _collected.cbegin(); it != _collected.cend(); ++it) {
        // A channel that missed a revolution of the batch has no spectrum.
        if (it.value().size() != length)
            continue;
        QList<double> power = hann_power_spectrum(it.value(), lines, hann_window);
        if (power.isEmpty())
            continue;
        // History persists across batches; a channel absent from this batch keeps its older
        // spectra for its next average.
        QList<QList<double>>& history = _history[it.key()];
        history.append(std::move(power));
        while (history.size() > _configuration.averages)
            history.removeFirst();

        order_spectrum_channel channel;
        channel.id = it.key();
        if (const auto found = _identities.constFind(it.key()); found != _identities.cend()) {
            channel.name = found->name;
            channel.unit = found->unit;
            channel.color = found->color;
        }
        channel.amplitudes.resize(lines + 1);
        for (int i = 0; i <= lines; ++i) {
            double sum = 0;
            for (const QList<double>& spectrum : std::as_const(history))
                sum += spectrum[i];
            // Powers are averaged first and then rooted, so each amplitude is the RMS over the
            // kept spectra.
            channel.amplitudes[i] = std::sqrt(sum / double(history.size()));
        }
        frame.channels.append(std::move(channel));
    }

    // The batch restarts even when no channel produced a spectrum, so its revolutions are never
    // reused.
    restart_batch();
    if (frame.channels.isEmpty())
        return std::nullopt;
    return frame;
}

std::optional<order_spectrum_frame> order_spectrum_accumulator::add_revolution_frame(const revolution_frame& frame)
{
    if (frame.channels.isEmpty() || !(frame.rate > 0))
        return std::nullopt;
    bool map_used = false;
    // map_used tells whether resampling used an angle map, and it becomes the frame's
    // angular-correction flag.
    const revolution_frame resampled = resample_revolution(frame, _configuration.samples_per_revolution, &map_used);
    qsizetype longest = 0;
    for (const channel_frame& channel : frame.channels)
        longest = std::max(longest, channel.samples.size());
    if (longest <= 1)
        return std::nullopt;
    // Speed comes from the longest original channel: at 10000 samples per second, a 500-sample
    // revolution lasts 0.05 s, which gives 1200 rpm.
    const double rpm = frame.rate * 60.0 / double(longest);
    return add_revolution(resampled, rpm, map_used, true);
}

} // namespace varn::gui::revscope
