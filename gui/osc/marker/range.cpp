/*
 * Computes the value a range marker shows for a curve. The curve's samples between the band's left
 * and right ends are gathered into a reused buffer and handed to compute_statistic, with a sample
 * rate taken from the curve's first two x values. The chosen value type indexes a fixed table of
 * twelve statistics, whose names value_types offers, translated in the runtime class's context.
 */
#include "gui/osc/marker/range.h"

#include "gui/chart/axis_y.h"
#include "gui/chart/series.h"
#include "gui/osc/statistic.h"

#include <QtCore/QCoreApplication>

#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

namespace varn::gui::osc::marker {

namespace {

// The kinds in value-type order: the statistics without the median.
constexpr std::array<std::pair<statistic, const char*>, 12> kinds{{
    {statistic::mean, QT_TRANSLATE_NOOP("varn::gui::osc::marker::range", "Mean")},
    {statistic::rms, QT_TRANSLATE_NOOP("varn::gui::osc::marker::range", "RMS")},
    {statistic::msd, QT_TRANSLATE_NOOP("varn::gui::osc::marker::range", "MSD")},
    {statistic::variance, QT_TRANSLATE_NOOP("varn::gui::osc::marker::range", "Variance")},
    {statistic::kurtosis, QT_TRANSLATE_NOOP("varn::gui::osc::marker::range", "Kurtosis")},
    {statistic::min, QT_TRANSLATE_NOOP("varn::gui::osc::marker::range", "Min")},
    {statistic::max, QT_TRANSLATE_NOOP("varn::gui::osc::marker::range", "Max")},
    {statistic::frequency, QT_TRANSLATE_NOOP("varn::gui::osc::marker::range", "Frequency")},
    {statistic::period, QT_TRANSLATE_NOOP("varn::gui::osc::marker::range", "Period")},
    {statistic::offset, QT_TRANSLATE_NOOP("varn::gui::osc::marker::range", "Offset")},
    {statistic::peak, QT_TRANSLATE_NOOP("varn::gui::osc::marker::range", "Peak")},
    {statistic::peak_to_peak, QT_TRANSLATE_NOOP("varn::gui::osc::marker::range", "Peak to peak")},
}};

} // namespace

range::range(::chart::series::series* marker_series, gui::chart::axis_y* axis, bool dark)
    : marker(marker_series, axis, dark)
{
}

range::~range()
{
    emit_deleting();
}

QStringList range::value_types() const
{
    QStringList names;
    // Same order as kinds, so the index of the chosen name is the index value_at reads.
    for (const auto& kind : kinds)
        names << QCoreApplication::translate(metaObject()->className(), kind.second);
    return names;
}

double range::value_at(gui::chart::series* c)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // A curve on another axis gets NaN, so it shows no value.
    if (!c || !axis() || !axis()->is_containes(c))
        return nan;
    _values.clear();
    c->get_y(left(), right(), std::back_inserter(_values));
    // The band needs two samples for the statistic to have data, and the curve needs two points so
    // that the spacing at_x(1) - at_x(0) exists.
    if (_values.size() < 2 || c->size() < 2)
        return nan;
    // The first gap is taken as the spacing of all points; for example, points at 0 and 0.001 s
    // give a rate of 1000.
    const double dt = c->at_x(1) - c->at_x(0);
    if (!(dt > 0.0) || !std::isfinite(dt))
        return nan;
    const int type = value_type();
    // An out-of-range type gives 0 rather than NaN.
    if (type < 0 || type >= int(kinds.size()))
        return 0.0;
    return compute_statistic(kinds[size_t(type)].first, _values, 1.0 / dt);
}

} // namespace varn::gui::osc::marker
