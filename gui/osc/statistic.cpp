#include "gui/osc/statistic.h"

#include "math/moving/avg.h"
#include "math/moving/freq.h"
#include "math/moving/kurt.h"
#include "math/moving/max.h"
#include "math/moving/median.h"
#include "math/moving/min.h"
#include "math/moving/msd.h"
#include "math/moving/offset.h"
#include "math/moving/peak.h"
#include "math/moving/peak_to_peak.h"
#include "math/moving/period.h"
#include "math/moving/rms.h"
#include "math/moving/var.h"
#include "math/window_limits.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

namespace varn::gui::osc {

namespace {

using values_iterator = std::vector<double>::const_iterator;

std::unique_ptr<math::moving::data> make(statistic kind)
{
    using namespace math::moving;
    switch (kind) {
    case statistic::mean: return std::make_unique<avg>(nullptr, false);
    case statistic::median: return std::make_unique<median>(nullptr, false);
    case statistic::rms: return std::make_unique<rms>(nullptr, false);
    case statistic::msd: return std::make_unique<msd>(nullptr, false);
    case statistic::variance: return std::make_unique<var>(nullptr, false);
    case statistic::kurtosis: return std::make_unique<kurt>(nullptr, false);
    case statistic::min: return std::make_unique<min>(nullptr, false);
    case statistic::max: return std::make_unique<max>(nullptr, false);
    case statistic::frequency: return std::make_unique<freq>(nullptr, false);
    case statistic::period: return std::make_unique<period>(nullptr, false);
    case statistic::offset: return std::make_unique<offset>(nullptr, false);
    case statistic::peak: return std::make_unique<peak>(nullptr, false);
    case statistic::peak_to_peak: return std::make_unique<peak_to_peak>(nullptr, false);
    }
    return nullptr;
}

// Gives `channel` a window of exactly the values, at `rate`. A window past
// the library's longest (a 100 s sweep whose last sample rounds just over
// it) is held to it rather than refused; the channel then looks at the
// newest values only.
void set_window(math::moving::data& channel, size_t count, double rate)
{
    channel.set_rate(rate);
    channel.set_time(std::min(double(count) / rate, math::max_window_seconds));
}

// The last output of `channel` fed all of `values`.
double run(math::moving::data& channel, std::vector<double>& values)
{
    channel.set_data(values.begin(), values.end());
    return channel.empty() ? 0.0 : channel.back();
}

// The sliding channels answer for every sample; only the answer at the last
// one is wanted. Where working that out sample by sample costs much more than
// the answer itself (the median's ordered window, the crossing count's two
// extremum queues), the answer over the last window is computed here once,
// equal to the channel's.

// The median of the window's values without NaN: the middle one, the mean of
// the two middle ones for an even count, 0 for none. A selection on a copy.
double median_of(values_iterator first, values_iterator last)
{
    std::vector<double> sorted;
    sorted.reserve(size_t(last - first));
    std::copy_if(first, last, std::back_inserter(sorted), [](double x) { return !std::isnan(x); });
    if (sorted.empty())
        return 0.0;
    const auto middle = sorted.begin() + std::ptrdiff_t((sorted.size() - 1) / 2);
    std::nth_element(sorted.begin(), middle, sorted.end());
    const double a = *middle;
    if (sorted.size() % 2 == 1)
        return a;
    return (a + *std::min_element(middle + 1, sorted.end())) / 2.0;
}

// The middle of the window's range, as `offset` gives it: NaN when a NaN is
// among the values.
double offset_of(values_iterator first, values_iterator last)
{
    double lowest = *first, highest = *first;
    for (auto it = first; it != last; ++it) {
        const double x = *it;
        if (std::isnan(x))
            return x;
        lowest = std::min(lowest, x);
        highest = std::max(highest, x);
    }
    return (highest + lowest) * 0.5;
}

// Frequency from the upward crossings of `level` by the window's samples
// [first, last) of `values`: a sample crosses when it lies above the level
// and the sample before it (which may lie just before the window) does not;
// the very first sample fed has none before it. (crossings − 1) × rate /
// samples between the first and the last crossing, 0 with fewer than two.
double frequency_of(const std::vector<double>& values, size_t first, double level, double rate)
{
    size_t crossings = 0, first_crossing = 0, last_crossing = 0;
    for (size_t i = std::max<size_t>(first, 1); i < values.size(); ++i) {
        if (values[i - 1] <= level && values[i] > level) {
            if (crossings++ == 0)
                first_crossing = i;
            last_crossing = i;
        }
    }
    if (crossings < 2)
        return 0.0;
    return double(crossings - 1) * rate / double(last_crossing - first_crossing);
}

} // namespace

double compute_statistic(statistic kind, std::vector<double>& values, double rate)
{
    if (values.empty() || !(rate > 0.0))
        return 0.0;
    std::unique_ptr<math::moving::data> channel = make(kind);
    if (!channel)
        return 0.0;
    set_window(*channel, values.size(), rate);
    const int window = channel->values_size();
    // A channel with no window answers 0 for every sample.
    if (window <= 0)
        return 0.0;
    const size_t first = values.size() - std::min(values.size(), size_t(window));
    const auto from = values.cbegin() + std::ptrdiff_t(first);

    if (kind == statistic::median)
        return median_of(from, values.cend());
    if (kind == statistic::frequency || kind == statistic::period) {
        // Crossings of the middle of the window's range. A level that is no
        // finite number (a NaN or an infinity among the values) leaves the
        // channel on its own sliding level, so that case stays with it.
        const double level = offset_of(from, values.cend());
        if (!std::isfinite(level)) {
            static_cast<math::moving::freq*>(channel.get())->set_dc(level);
            return run(*channel, values);
        }
        // The channel's own rate: one within 1e-9 of its default it keeps.
        const double f = frequency_of(values, first, level, channel->get_rate());
        if (kind == statistic::frequency)
            return f;
        return f == 0.0 ? 0.0 : 1.0 / f;
    }
    return run(*channel, values);
}

} // namespace varn::gui::osc
