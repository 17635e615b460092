#pragma once

#include "gui/gui_export.h"

#include <vector>

namespace varn::gui::osc {

// The statistics the oscilloscope computes over a stretch of a curve (a
// range marker's band, the visible part of a curve).
enum class statistic
{
    mean,
    median,
    rms,
    msd,
    variance,
    kurtosis,
    min,
    max,
    frequency,
    period,
    offset,
    peak,
    peak_to_peak,
};

// The statistic over all of `values`, sampled at `rate`: the last output of
// the library's sliding channel of that kind with a window of exactly the
// values (up to the longest window the library allows). Frequency and
// period count the upward crossings of the middle of the values' range.
// 0 for no values.
VARN_GUI_EXPORT double compute_statistic(statistic kind, std::vector<double>& values, double rate);

} // namespace varn::gui::osc
