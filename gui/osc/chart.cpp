/*
 * Oscilloscope chart: adds range and periodic markers to the framework chart, keeps the sweep time
 * and triggering settings in atomics, and hands each device's data notice to ring_series for that
 * device's curves. device_recieved_data takes one snapshot of the settings per notice. The
 * triggering curve is a cached pointer, resolved from the channel index whenever the index or the
 * curve list changes. Load goes through the same setters as the user, so each change emits its
 * signal.
 */
#include "gui/osc/chart.h"

#include "gui/chart/axis_x.h"
#include "gui/chart/marker/model/band.h"
#include "gui/chart/marker/model/values.h"
#include "gui/chart/marker/series.h"
#include "gui/chart/model/series.h"
#include "gui/osc/axis_y.h"
#include "gui/osc/marker/model/periodic.h"
#include "gui/osc/marker/periodic.h"
#include "gui/osc/marker/range.h"
#include "gui/osc/series.h"

#include "core/analog_data.h"
#include "core/device.h"
#include "core/device_lock.h"

#include "chart/axis_horz.h"

#include <QtCore/QLocale>
#include <QtGui/QAction>
#include <QtWidgets/QMenu>

#include <cmath>
#include <map>
#include <vector>

namespace varn::gui::osc {

namespace {

QString number(double value)
{
    // The shortest text that reads back as the same double, such as 0.1 rather than
    // 0.10000000000000001.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

bool is_one(const QDomElement& element, const QString& name, const QString& fallback)
{
    // Any text other than the integer 1 (such as "true", "2" or an empty string) reads as false; a
    // missing attribute reads as the fallback.
    return element.attribute(name, fallback).toInt() == 1;
}

} // namespace

chart::chart(QWidget* parent)
    : chart(parent, new osc::axis_y(0.0, 1.0), new marker::model::periodic(nullptr))
{
}

chart::chart(QWidget* parent, gui::chart::axis_y* y_axis, marker::model::periodic* periodic_markers)
    : gui::chart::chart(parent, new gui::chart::axis_x(), y_axis)
    , _range_marker_action(new QAction(tr("Add range marker"), this))
    , _periodic_marker_action(new QAction(tr("Add periodic marker"), this))
    , _range_markers(new gui::chart::marker::model::band(this))
    , _periodic_markers(periodic_markers)
{
    // The model arrives without a parent from the default constructor; the chart takes ownership
    // of it here.
    _periodic_markers->setParent(this);
    _markers_menu->insertAction(_remove_marker_action, _range_marker_action);
    _markers_menu->insertAction(_remove_marker_action, _periodic_marker_action);
    connect(_range_marker_action, &QAction::triggered, this, &chart::add_range_marker);
    connect(_periodic_marker_action, &QAction::triggered, this, &chart::add_periodic_marker);

    // Every change of the curve list or its order may move the triggering
    // curve to another index.
    gui::chart::model::series* model = series_model();
    connect(model, &QAbstractItemModel::rowsInserted, this, &chart::find_triggering_curve);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &chart::find_triggering_curve);
    connect(model, &QAbstractItemModel::rowsMoved, this, &chart::find_triggering_curve);
    connect(model, &QAbstractItemModel::modelReset, this, &chart::find_triggering_curve);
    connect(model, &QAbstractItemModel::layoutChanged, this, &chart::find_triggering_curve);
}

chart::~chart()
{
    emit_deleting();
    // The framework's destructor removes the curves after this part is gone.
    disconnect(series_model(), nullptr, this, nullptr);
}

gui::chart::axis_y* chart::create_custom_axis_y() const
{
    return new osc::axis_y(0.0, 1.0);
}

gui::chart::series* chart::create_series(varn::analog_data* ad)
{
    return new osc::series(time(), is_updating(), ad, axis_x(), current_axis_y());
}

// Markers

const char* chart::marker_type(marker_kind kind) const
{
    return marker_type_of<marker::range, marker::periodic>(kind);
}

gui::chart::marker::single* chart::new_marker(marker_kind kind, gui::chart::axis_y* axis)
{
    return new_marker_of<marker::range, marker::periodic>(kind, axis);
}

void chart::enter_marker(marker_kind kind, gui::chart::marker::single* m)
{
    if (kind == marker_kind::range)
        _range_markers->add_marker(m);
    else
        _periodic_markers->add_marker(m);
}

gui::chart::marker::single* chart::create_marker(const QDomElement& element)
{
    // The framework's own marker types are tried first. Only an element it does not recognise is
    // matched against the range and periodic type names, and an unknown type yields nullptr.
    if (gui::chart::marker::single* m = gui::chart::chart::create_marker(element))
        return m;
    const QString type = element.attribute(QStringLiteral("type"));
    for (marker_kind kind : {marker_kind::range, marker_kind::periodic})
        if (type == QLatin1String(marker_type(kind))) {
            gui::chart::marker::single* m = new_marker(kind, get_marker_axis(element));
            enter_marker(kind, m);
            return m;
        }
    return nullptr;
}

void chart::place_new_marker(marker_kind kind)
{
    gui::chart::axis_y* axis = get_popup_axis();
    // Without a popup axis, the chart's own y axis carries the marker.
    gui::chart::marker::single* m = new_marker(kind, axis ? axis : own_axis_y());
    add_marker(m);
    set_tool_mode(tool_placing);
    draw_instrument(_menu_pos);
    enter_marker(kind, m);
}

void chart::add_range_marker()
{
    place_new_marker(marker_kind::range);
}

void chart::add_periodic_marker()
{
    place_new_marker(marker_kind::periodic);
}

gui::chart::series* chart::series_at(const QString& path) const
{
    return ring_series::series_at(*this, path);
}

void chart::find_triggering_curve()
{
    const int i = _triggering_channel.load();
    // An index out of range (−1 for none, or a channel since removed) caches nullptr, so delivery
    // gets no triggering curve until the index or the curve list matches again.
    _triggering_curve.store(i >= 0 && i < series_count() ? series_at(i) : nullptr);
}

// Settings

void chart::set_time(double time)
{
    // An exact comparison: only an identical value is skipped.
    if (time == _time.load())
        return;
    // Each device's curves are re-sized together, under its lock: a block
    // meets either every old ring of the device or every new one.
    std::map<varn::device*, std::vector<ring_series*>> by_device;
    for (int i = 0; i < series_count(); ++i)
        if (auto* s = qobject_cast<ring_series*>(series_at(i))) {
            varn::analog_data* ad = s->ad();
            // Curves are grouped by the root device of their channel, so each device's lock is
            // taken once for all of its curves.
            by_device[ad ? ad->root() : nullptr].push_back(s);
        }
    for (const auto& [d, curves] : by_device) {
        const varn::device_lock lock(d);
        for (ring_series* s : curves)
            s->set_time(time);
    }
    // The chart's own value is stored only after every ring is re-sized; the x bounds and axis fit
    // follow.
    _time.store(time);
    set_bounds_x();
    fit_axis(axis_x());
    Q_EMIT time_changed(time);
}

void chart::set_triggering(bool on)
{
    // exchange stores the new value and returns the old one in one step, so the signal fires only
    // on a real change.
    if (_triggering.exchange(on) != on)
        Q_EMIT triggering_changed(on);
}

void chart::set_triggering_threshold(double threshold)
{
    if (threshold == _triggering_threshold.load())
        return;
    _triggering_threshold.store(threshold);
    Q_EMIT triggering_threshold_changed(threshold);
}

void chart::set_triggering_is_front(bool front)
{
    if (_triggering_is_front.exchange(front) != front)
        Q_EMIT triggering_is_front_changed(front);
}

void chart::set_triggering_prehistory(double percent)
{
    // Kept as a fraction and reported in percent: 10 is stored as 0.1 and emitted as 10.
    const double fraction = percent / 100.0;
    if (fraction == _prehistory.load())
        return;
    _prehistory.store(fraction);
    Q_EMIT triggering_prehistory_changed(fraction * 100.0);
}

void chart::set_triggering_channel(int index)
{
    // The index is stored before the lookup, so find_triggering_curve resolves the new one.
    if (_triggering_channel.exchange(index) == index)
        return;
    find_triggering_curve();
    Q_EMIT triggering_channel_changed(index);
}

// Delivery

void chart::device_recieved_data(varn::device* sender)
{
    // Only curves fed by the notifying device take part; a device with no curves here is not
    // counted in _received.
    const QList<gui::chart::series*> curves = device_series(sender);
    if (curves.isEmpty())
        return;
    _received.fetch_add(1);
    // One snapshot of the four settings per notice: a change made meanwhile applies from the next
    // notice on.
    ring_series::triggering t;
    t.on = _triggering.load();
    t.threshold = _triggering_threshold.load();
    t.front = _triggering_is_front.load();
    t.prehistory = _prehistory.load();
    // Without triggering, no curve is passed, whatever the cache holds.
    const ring_series::sweep_end end = ring_series::deliver(curves, t.on ? _triggering_curve.load() : nullptr, t);
    if (end == ring_series::sweep_end::triggered)
        Q_EMIT acq_completed();
    // A triggered sweep also reports acq_completed; any sweep end stops these curves unless the
    // chart is cyclic.
    if (end != ring_series::sweep_end::none && !is_cyclic())
        ring_series::stop_after_sweep(*this, curves);
}

// XML

void chart::save(QDomElement& root)
{
    gui::chart::chart::save(root);
    root.setAttribute(QStringLiteral("time"), number(time()));
    root.setAttribute(QStringLiteral("triggering"), is_triggering() ? 1 : 0);
    root.setAttribute(QStringLiteral("triggering_channel"), triggering_channel());
    root.setAttribute(QStringLiteral("triggering_threshold"), number(triggering_threshold()));
    root.setAttribute(QStringLiteral("triggering_prehistory"), number(triggering_prehistory()));
    root.setAttribute(QStringLiteral("triggering_is_front"), triggering_is_front() ? 1 : 0);
}

void chart::load(const QDomElement& root)
{
    gui::chart::chart::load(root);
    // A sweep from a file is held to what the settings table allows above;
    // a NaN counts as the non-numeric value it stands for.
    double sweep = root.attribute(QStringLiteral("time"), QStringLiteral("0.1")).toDouble();
    // The NaN check must come first: std::min(NaN, limit) returns NaN, because every comparison
    // with NaN is false. A large value such as 1e9 is cut to max_loaded_time.
    if (std::isnan(sweep))
        sweep = 0.0;
    set_time(std::min(sweep, max_loaded_time));
    // Triggering is set before its channel, threshold, prehistory and edge, each through its
    // setter, which emits only on a change.
    set_triggering(is_one(root, QStringLiteral("triggering"), QStringLiteral("0")));
    set_triggering_channel(root.attribute(QStringLiteral("triggering_channel"), QStringLiteral("-1")).toInt());
    set_triggering_threshold(root.attribute(QStringLiteral("triggering_threshold"), QStringLiteral("0")).toDouble());
    // The attribute is read as a percent; set_triggering_prehistory divides it by 100.
    set_triggering_prehistory(root.attribute(QStringLiteral("triggering_prehistory"), QStringLiteral("0.1")).toDouble());
    set_triggering_is_front(is_one(root, QStringLiteral("triggering_is_front"), QStringLiteral("1")));
}

} // namespace varn::gui::osc
