/*
 * Computes per-row statistics for a curve attribute table over the part of each curve that its x
 * axis shows. update_value may be called from any thread: on the object's own thread it computes
 * at once; elsewhere it queues one computation per row and drops repeats while one is pending.
 * compute turns the axis range into point indices through the channel's sample rate, reads those
 * points into reused buffers, stores the chosen statistic and then hands over to the base's
 * update.
 */
#include "gui/osc/model/attrs.h"

#include "gui/chart/series.h"
#include "gui/osc/statistic.h"

#include "core/analog_data.h"

#include "chart/axis_horz.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace varn::gui::osc::model {

namespace {

// The order must match the statistic enum, since compute casts the row's type straight into it;
// Median is here but not in the range marker's table, so the two number their types differently.
constexpr const char* statistic_names[] = {
    QT_TRANSLATE_NOOP("varn::gui::osc::model::attrs", "Mean"),
    QT_TRANSLATE_NOOP("varn::gui::osc::model::attrs", "Median"),
    QT_TRANSLATE_NOOP("varn::gui::osc::model::attrs", "RMS"),
    QT_TRANSLATE_NOOP("varn::gui::osc::model::attrs", "MSD"),
    QT_TRANSLATE_NOOP("varn::gui::osc::model::attrs", "Variance"),
    QT_TRANSLATE_NOOP("varn::gui::osc::model::attrs", "Kurtosis"),
    QT_TRANSLATE_NOOP("varn::gui::osc::model::attrs", "Min"),
    QT_TRANSLATE_NOOP("varn::gui::osc::model::attrs", "Max"),
    QT_TRANSLATE_NOOP("varn::gui::osc::model::attrs", "Frequency"),
    QT_TRANSLATE_NOOP("varn::gui::osc::model::attrs", "Period"),
    QT_TRANSLATE_NOOP("varn::gui::osc::model::attrs", "Offset"),
    QT_TRANSLATE_NOOP("varn::gui::osc::model::attrs", "Peak"),
    QT_TRANSLATE_NOOP("varn::gui::osc::model::attrs", "Peak to peak"),
};
constexpr int name_count = int(std::size(statistic_names));

// The point index nearest to x, halves away from zero, held to the curve's
// points (an x axis beyond the curve, or one of any size, names no point
// outside it).
int point_index(double x, double dt, int size)
{
    // For example, x = 0.0125 and dt = 0.01 give 1.25, rounded to 1; a negative x or a NaN fails i
    // > 0 and gives 0; an x past the end gives size - 1.
    const double i = std::round(x / dt);
    if (!(i > 0.0))
        return 0;
    return i >= double(size - 1) ? size - 1 : int(i);
}

} // namespace

attrs::attrs(gui::chart::model::series* source, QObject* parent)
    : attrs(source, parent, "varn::gui::osc::model::attrs")
{
}

attrs::attrs(gui::chart::model::series* source, QObject* parent, const char* context)
    : series_attrs(source, parent)
{
    for (const char* name : statistic_names)
        _names << QCoreApplication::translate(context, name);
}

attrs::~attrs() = default;

void attrs::update_value(int row)
{
    if (QThread::currentThread() == thread()) {
        compute(row);
        return;
    }
    {
        // The pending list holds each row once, so a burst of deliveries costs one queued
        // computation per row.
        const std::lock_guard lock(_pending_lock);
        if (std::find(_pending.begin(), _pending.end(), row) != _pending.end())
            return;
        _pending.push_back(row);
    }
    QMetaObject::invokeMethod(
        this,
        [this, row] {
            {
                const std::lock_guard lock(_pending_lock);
                // The row is erased before computing, so an update that arrives during compute
                // queues again instead of being dropped.
                std::erase(_pending, row);
            }
            compute(row);
        },
        Qt::QueuedConnection);
}

void attrs::compute(int row)
{
    gui::chart::series* s = curve(row);
    if (!s)
        return;
    const varn::analog_data* ad = s->ad();
    const double rate = ad ? ad->get_rate() : 0.0;
    const int size = s->size();
    const ::chart::axis_horz* x = s->axis_x();
    // No rate or no points to read: the row keeps its value.
    if (!(rate > 0.0) || !std::isfinite(rate) || size == 0 || !x)
        return;
    const double dt = 1.0 / rate;
    const int i0 = point_index(x->min(), dt, size);
    const int i1 = point_index(x->max(), dt, size);
    _xs.clear();
    _ys.clear();
    s->get_values_arrays(i0, i1, std::back_inserter(_xs), std::back_inserter(_ys));
    const int t = type(row);
    // A type outside the name table stores 0.
    const double v = t >= 0 && t < name_count ? compute_statistic(statistic(t), _ys, rate) : 0.0;
    set_value(row, v);
    series_attrs::update_value(row);
}

} // namespace varn::gui::osc::model
