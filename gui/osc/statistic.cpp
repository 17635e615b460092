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
#include <memory>

namespace varn::gui::osc {

namespace {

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

// The last output of `channel` fed all of `values` in one window.
double run(math::moving::data& channel, std::vector<double>& values, double rate)
{
    channel.set_rate(rate);
    // A window past the library's longest (a 100 s sweep whose last sample
    // rounds just over it) is held to it rather than refused.
    channel.set_time(std::min(double(values.size()) / rate, math::max_window_seconds));
    channel.set_data(values.begin(), values.end());
    return channel.empty() ? 0.0 : channel.back();
}

} // namespace

double compute_statistic(statistic kind, std::vector<double>& values, double rate)
{
    if (values.empty() || !(rate > 0.0))
        return 0.0;
    std::unique_ptr<math::moving::data> channel = make(kind);
    if (!channel)
        return 0.0;
    if (auto* f = qobject_cast<math::moving::freq*>(channel.get())) {
        math::moving::offset level(nullptr, false);
        const double dc = run(level, values, rate);
        if (!level.empty())
            f->set_dc(dc);
    }
    return run(*channel, values, rate);
}

} // namespace varn::gui::osc
