/*
 * Builds angle maps from the pulse positions found in a revolution, then uses them to resample
 * channels to equal angle steps and to compute the rotation error. build_angle_map checks the
 * pulses against the angles the settings expect and falls back to the identity map when they
 * disagree. Both resample_uniform_angle and rotation_error_degrees walk the map with a segment
 * index that only moves forward, so each costs linear time in the output count.
 * resample_revolution applies the resampling to every channel of a frame.
 */
#include "gui/revscope/angle_resampling.h"

#include <algorithm>
#include <cmath>

namespace varn::gui::revscope {

namespace {

// Fills in the identity map and returns false, so a caller can return its result directly as "map
// not from the pulses".
bool identity_map(QList<double>& measured, QList<double>& nominal)
{
    measured = {0.0, 1.0};
    nominal = {0.0, 1.0};
    return false;
}

// The nominal angle of each pulse, or an empty list when the pulse count does
// not match what the settings expect.
QList<double> expected_angles(qsizetype pulses, int pulses_per_revolution, double first_pulse_degrees)
{
    QList<double> angles;
    angles.reserve(pulses);
    // Evenly spread: angle (i + 1) / (pulses + 1); for example, 3 pulses give 0.25, 0.5 and 0.75.
    if (pulses_per_revolution <= 0) {
        for (qsizetype i = 0; i < pulses; ++i)
            angles.append(double(i + 1) / double(pulses + 1));
        return angles;
    }
    const double step = 1.0 / pulses_per_revolution;
    // For example, 4 pulses per revolution with first 0 give step 0.25 and first 0.25, so the
    // angles 0.25, 0.5 and 0.75 are expected, and 1.0 is left out as the next revolution's start.
    const double first = first_pulse_degrees / 360.0 > 0 ? first_pulse_degrees / 360.0 : step;
    // Counting stops one past the pulses found: a larger count cannot match,
    // and a huge pulses-per-revolution setting must not allocate its angles.
    for (qsizetype k = 0; k <= pulses; ++k) {
        const double angle = first + double(k) * step;
        // Ends the list at one revolution. The bound sits just below 1 so that an angle that only
        // rounds to 1 also counts as the next revolution, and a NaN angle ends it too.
        if (!(angle < 0.999999999999))
            break;
        // The settings still expect an angle after all the found pulses are used, so there are
        // fewer pulses than expected.
        if (k == pulses)
            return {};
        angles.append(angle);
    }
    // The loop stopped early, so more pulses were found than the settings expect.
    if (angles.size() != pulses)
        return {};
    return angles;
}

} // namespace

bool build_angle_map(const QList<double>& pulses, int pulses_per_revolution, double first_pulse_degrees,
                     QList<double>& measured, QList<double>& nominal)
{
    if (pulses.isEmpty())
        return identity_map(measured, nominal);
    const QList<double> angles = expected_angles(pulses.size(), pulses_per_revolution, first_pulse_degrees);
    if (angles.isEmpty())
        return identity_map(measured, nominal);

    measured.clear();
    nominal.clear();
    measured.reserve(pulses.size() + 2);
    nominal.reserve(pulses.size() + 2);
    // The map always runs from (0, 0) to (1, 1), with the pulses as strictly increasing inner
    // points.
    measured.append(0.0);
    nominal.append(0.0);
    for (qsizetype i = 0; i < pulses.size(); ++i) {
        const double m = pulses[i];
        const double e = angles[i];
        // Written so that a NaN position fails too.
        if (!(m > measured.last() && m < 1.0 && e > nominal.last() && e < 1.0))
            return identity_map(measured, nominal);
        measured.append(m);
        nominal.append(e);
    }
    measured.append(1.0);
    nominal.append(1.0);
    return true;
}

QList<double> resample_uniform_angle(const QList<double>& samples, int count, const QList<double>& pulses,
                                     int pulses_per_revolution, double first_pulse_degrees, bool* map_valid)
{
    bool valid = false;
    const qsizetype n = samples.size();
    QList<double> out;
    // With fewer than 2 samples or a count below 2, the result stays empty and valid stays false.
    if (n >= 2 && count >= 2) {
        QList<double> measured;
        QList<double> nominal;
        // When the pulses give no map, the identity map is used, which amounts to plain periodic
        // resampling.
        valid = build_angle_map(pulses, pulses_per_revolution, first_pulse_degrees, measured, nominal);

        out.resize(count);
        double* o = out.data();
        const double* x = samples.constData();
        const qsizetype last = nominal.size() - 1;
        qsizetype s = 0; // the segment only moves forward
        for (int j = 0; j < count; ++j) {
            // a = j / count never reaches 1; for example, count 4 gives 0, 0.25, 0.5 and 0.75,
            // because angle 1 is the next revolution's 0.
            const double a = double(j) / count;
            // Since a only grows, the segment index only moves forward.
            while (s + 1 < last && a > nominal[s + 1])
                ++s;
            const double span = nominal[s + 1] - nominal[s];
            // The map is strictly increasing, so span is positive; the guard only keeps a division
            // by zero out.
            const double f = span > 0 ? (a - nominal[s]) / span : 0.0;
            const double m = measured[s] + (measured[s + 1] - measured[s]) * f;
            // For example, n = 100 and m = 0.503 give position 50.3, so k = 50, w = 0.3 and the
            // result is x[50] + 0.3 × (x[51] − x[50]).
            const double position = std::clamp(double(n) * m, 0.0, double(n));
            auto k = qsizetype(position);
            const double w = position - double(k);
            // Periodic: past the last sample towards the first (k is at
            // most n, so no division is needed to wrap it).
            if (k == n)
                k = 0;
            // At k = n − 1 the value is interpolated between the last sample and the first one.
            const qsizetype next = k + 1 == n ? 0 : k + 1;
            o[j] = x[k] + (x[next] - x[k]) * w;
        }
    }
    if (map_valid)
        *map_valid = valid;
    return out;
}

revolution_frame resample_revolution(const revolution_frame& frame, int samples_per_revolution, bool* map_used)
{
    revolution_frame result = frame;
    result.channels.clear();
    result.channels.reserve(frame.channels.size());
    // Even 0 or a negative setting yields 2 samples.
    const int count = std::clamp(samples_per_revolution, 2, 65536);
    bool used = false;
    for (const channel_frame& channel : frame.channels) {
        bool valid = false;
        QList<double> samples = resample_uniform_angle(channel.samples, count, frame.angular_pulses,
                                                       frame.pulses_per_revolution, frame.first_pulse_degrees,
                                                       &valid);
        // Channels with fewer than 2 samples give an empty list and are dropped.
        if (samples.isEmpty())
            continue;
        channel_frame resampled = channel;
        resampled.samples = std::move(samples);
        result.channels.append(std::move(resampled));
        // True when at least one kept channel used a map from the pulses.
        used = used || valid;
    }
    if (map_used)
        *map_used = used;
    return result;
}

QList<double> rotation_error_degrees(const revolution_frame& frame, int count, bool* valid)
{
    QList<double> measured;
    QList<double> nominal;
    const bool built = build_angle_map(frame.angular_pulses, frame.pulses_per_revolution,
                                       frame.first_pulse_degrees, measured, nominal);
    if (valid)
        *valid = built;
    // A count below 2 also returns empty, but `valid` has already reported the map.
    if (!built || count < 2)
        return {};

    QList<double> out(count);
    double* o = out.data();
    const qsizetype last = measured.size() - 1;
    qsizetype s = 0;
    for (int j = 0; j < count; ++j) {
        // Unlike the resampling, this includes 1: count 5 gives 0, 0.25, 0.5, 0.75 and 1.
        const double x = double(j) / (count - 1);
        // The walk is along the measured list, because x is a measured position.
        while (s + 1 < last && x > measured[s + 1])
            ++s;
        const double span = measured[s + 1] - measured[s];
        const double f = span > 0 ? (x - measured[s]) / span : 0.0;
        // lerp is exact at both ends, so the first and last errors are 0.
        const double e = std::lerp(nominal[s], nominal[s + 1], f);
        // For example, nominal 0.3 at measured 0.25 gives (0.3 − 0.25) × 360 = 18 degrees ahead.
        o[j] = (e - x) * 360.0;
    }
    return out;
}

} // namespace varn::gui::revscope
