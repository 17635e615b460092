/*
 * Hosts the curves, y axes and markers of one chart view on top of the chart library's widget.
 * Curves come from analog data channels. The chart maps each channel's root device to the curves
 * it feeds, under its own mutex, so delivery, removal and teardown agree on that mapping. Every
 * insert or removal of a curve or an axis is bracketed by the series model's begin and end row
 * calls, so the series panel stays in step, and the markers model is told of every curve. The
 * library's own y axis is hidden and stands for all curves, while the visible axes live in
 * _axes_y. Menu, keys and mouse drive zoom, markers and axes; save and load use XML, and the Data
 * menu exports an image or CSV.
 */
#include "gui/chart/chart.h"

#include "gui/chart/axis_x.h"
#include "gui/chart/axis_y.h"
#include "gui/chart/marker/model/single.h"
#include "gui/chart/marker/model/values.h"
#include "gui/chart/marker/series.h"
#include "gui/chart/marker/single.h"
#include "gui/chart/model/series.h"
#include "gui/chart/series.h"

#include "gui/modal.h"

#include "core/analog_data.h"
#include "core/device.h"
#include "core/device_lock.h"
#include "core/logger.h"

#include <QtCore/QDataStream>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QTextStream>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QMenu>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace varn::gui::chart {

// Read by each chart's constructor for its first theme, and by load as the default when is_dark is
// absent.
bool chart::is_default_theme_dark = true;

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// What the series panel drags: curve addresses as 64-bit integers.
const QString series_mime = QStringLiteral("application/x-varnguichartseries");

// A missing attribute takes the fallback. Anything that does not read as the integer 1 counts as
// false.
bool is_one(const QDomElement& element, const QString& name, const QString& fallback)
{
    return element.attribute(name, fallback).toInt() == 1;
}

} // namespace

// The library always gets a fresh, hidden axis_y as its own y axis. The given y_axis, or a new
// one, becomes the first entry of _axes_y at the end of the constructor.
chart::chart(QWidget* parent, gui::chart::axis_x* x_axis, gui::chart::axis_y* y_axis)
    : ::chart::widget(parent, x_axis ? x_axis : new gui::chart::axis_x(nullptr), new gui::chart::axis_y(0, 1, nullptr))
    , _series_model(new model::series(this))
{
    setBackgroundBrush(Qt::white);
    setFocusPolicy(Qt::WheelFocus);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    own_axis_y()->hide();
    // With the chart set, the own axis' curve queries reach get_series_by_axis, which returns
    // every curve for it.
    own_axis_y()->set_chart(this);

    // The marker series goes straight into the scene and is deleted by the destructor.
    _marker_series = new marker::series(axis_x(), own_axis_y(), nullptr);
    scene()->addItem(_marker_series);

    _menu = new QMenu(this);
    _markers_menu = _menu->addMenu(tr("Markers"));
    _add_marker_action = _markers_menu->addAction(tr("Add marker"));
    _remove_marker_action = _markers_menu->addAction(tr("Remove marker"));
    _clear_markers_action = _markers_menu->addAction(tr("Clear markers"));
    _axes_menu = _menu->addMenu(tr("Axes Y"));
    _add_axis_action = _axes_menu->addAction(tr("Add axis y"));
    _reset_axes_action = _axes_menu->addAction(tr("Reset axes y"));
    _individual_axes_action = _axes_menu->addAction(tr("Individual axes y"));
    _individual_axes_action->setCheckable(true);
    _log_x_action = _menu->addAction(QStringLiteral("Axis X ") + tr("Log"));
    _log_x_action->setCheckable(true);
    // Hidden by default; set_axis_x_mode still runs whenever the action is toggled.
    _log_x_action->setVisible(false);
    _menu->addSeparator();
    _theme_action = _menu->addAction(QStringLiteral("Set dark theme"));
    _theme_action->setCheckable(true);
    _menu->addSeparator();
    QMenu* data_menu = _menu->addMenu(tr("Data"));
    connect(data_menu->addAction(tr("Copy image")), &QAction::triggered, this, &chart::copy_image);
    connect(data_menu->addAction(tr("Save image")), &QAction::triggered, this, &chart::save_image);
    _save_text_action = data_menu->addAction(tr("Save text"));
    connect(_save_text_action, &QAction::triggered, this, &chart::save_text);
    connect(_add_marker_action, &QAction::triggered, this, &chart::add_single_marker);
    connect(_remove_marker_action, &QAction::triggered, this, &chart::delete_marker);
    connect(_clear_markers_action, &QAction::triggered, this, &chart::clear_markers);
    connect(_add_axis_action, &QAction::triggered, this, &chart::add_new_axis_y);
    connect(_reset_axes_action, &QAction::triggered, this, &chart::reset_axes_y);
    // triggered carries the checked state, so the menu switches the mode on or off.
    connect(_individual_axes_action, &QAction::triggered, this, &chart::set_individual_axes_y_mode);
    connect(_log_x_action, &QAction::toggled, this, &chart::set_axis_x_mode);
    connect(_theme_action, &QAction::toggled, this, &chart::set_theme);

    // Both models must exist before set_theme below, which writes to them.
    _markers_model = new marker::model::values(this);
    _single_markers = new marker::model::single(this);

    if (auto* x = qobject_cast<gui::chart::axis_x*>(axis_x()))
        connect(x, &gui::chart::axis_x::show_series_panel, this, &chart::show_series_panel);

    // Runs before the first axis is added, so add_axis_y can take the theme from the action.
    set_theme(is_default_theme_dark);
    add_axis_y(y_axis ? y_axis : new gui::chart::axis_y(0, 1, nullptr));
}

chart::~chart()
{
    // Deliveries stop first, so no block reaches a curve while it is being deleted. emit_deleting
    // does its work only once, even when called again later.
    disconnect_devices();
    emit_deleting();
    // Curves are deleted from the back, gui curves through delete_series under their device's
    // lock. The loop relies on each deletion taking the curve out of _series, through the deleting
    // signal connected in add_series.
    while (!_series.isEmpty()) {
        ::chart::series::series* last = _series.last();
        if (gui::chart::series* s = as_series(last)) {
            delete_series(s);
        } else {
            ::chart::widget::remove(last);
            delete last;
        }
    }
    // exchange empties _axes_y first. Each axis is then disconnected before deletion, so
    // remove_axis_y does not run for it.
    const QList<gui::chart::axis_y*> axes = std::exchange(_axes_y, {});
    for (gui::chart::axis_y* a : axes) {
        disconnect(a, nullptr, this, nullptr);
        ::chart::widget::remove(a);
        delete a;
    }
    {
        std::lock_guard lock(_devices_lock);
        // The map lock is held while the remaining device connections are cut and the map is
        // cleared.
        for (auto& entry : _devices)
            disconnect(entry.first, nullptr, this, nullptr);
        _devices.clear();
    }
    delete _marker_series;
}

// Devices

void chart::add_ad(varn::analog_data* ad)
{
    if (!ad)
        return;
    // create_series may refuse the channel; then nothing is connected or added.
    gui::chart::series* s = create_series(ad);
    if (!s)
        return;
    // A channel without a root device gets a curve but no device entry.
    if (varn::device* d = ad->root()) {
        // The device lock comes before the map lock, the same order detach_from_device uses when
        // it holds both.
        const varn::device_lock lock(d);
        bool fresh = false;
        {
            std::lock_guard map_lock(_devices_lock);
            auto [entry, inserted] = _devices.try_emplace(d);
            entry->second.append(s);
            fresh = inserted;
        }
        // Only the first curve of a device resets its counter and the received count and connects
        // its signals. DirectConnection runs the slots in the emitting thread.
        if (fresh) {
            d->reset_cnt();
            _received.store(0);
            connect(d, &varn::device::recieved_data, this, &chart::device_recieved_data, Qt::DirectConnection);
            connect(d, &varn::data_model_node::deleting, this, &chart::device_deleting, Qt::DirectConnection);
        }
    }
    // UniqueConnection keeps a single connection per channel, however many curves it has.
    connect(ad, &varn::data_model_node::deleting, this, &chart::deleting_ad, Qt::UniqueConnection);
    add_series(s);
}

void chart::remove_ad(varn::analog_data* ad)
{
    // Only the first curve of the channel is taken here; deleting_ad repeats the call until none
    // remain.
    if (!ad)
        return;
    gui::chart::series* s = nullptr;
    for (::chart::series::series* c : std::as_const(_series)) {
        gui::chart::series* candidate = as_series(c);
        if (candidate && candidate->ad() == ad) {
            s = candidate;
            break;
        }
    }
    if (!s)
        return;
    varn::device* d = device_of(s);
    // The device the curve is recorded under is locked, or else the channel's root, across
    // detaching, removal and deletion.
    const varn::device_lock lock(d ? d : ad->root());
    detach_from_device(s);
    remove_series(s);
    delete s;
}

void chart::deleting_ad()
{
    // The channel is being torn down: it is found by its address, and every
    // curve of it goes.
    const QObject* gone = sender();
    // The scan restarts after each removal, because removal changes _series under the loop. It
    // ends when a full pass finds nothing.
    for (bool found = true; found;) {
        found = false;
        for (::chart::series::series* c : std::as_const(_series)) {
            gui::chart::series* s = as_series(c);
            // Matched by address only, since the sender is in the middle of its destruction.
            if (s && s->ad() && static_cast<QObject*>(s->ad()) == gone) {
                remove_ad(s->ad());
                found = true;
                break;
            }
        }
    }
}

void chart::device_recieved_data(varn::device*)
{
}

QList<gui::chart::series*> chart::device_series(varn::device* d) const
{
    std::lock_guard lock(_devices_lock);
    const auto entry = _devices.find(d);
    // A copy of the list is returned, taken under the lock; an unknown device gives an empty list.
    return entry == _devices.end() ? QList<gui::chart::series*>() : entry->second;
}

varn::device* chart::device_of(gui::chart::series* s) const
{
    std::lock_guard lock(_devices_lock);
    // A linear search over every device's list; a curve without a device gives null.
    for (const auto& [d, curves] : _devices)
        if (curves.contains(s))
            return d;
    return nullptr;
}

void chart::detach_from_device(gui::chart::series* s)
{
    varn::device* d = device_of(s);
    if (!d)
        return;
    const varn::device_lock lock(d);
    {
        // The entry is looked up again under the map lock, since it may have gone between
        // device_of and here.
        std::lock_guard map_lock(_devices_lock);
        const auto entry = _devices.find(d);
        if (entry == _devices.end())
            return;
        entry->second.removeAll(s);
        // Other curves still use the device, so its entry and connections stay.
        if (!entry->second.isEmpty())
            return;
        _devices.erase(entry);
    }
    // The last curve is gone, so every connection from the device to this chart is cut, deleting
    // included.
    disconnect(d, nullptr, this, nullptr);
}

void chart::disconnect_devices()
{
    std::vector<varn::device*> devices;
    {
        // The devices are collected under the map lock, which is released before any device lock
        // is taken.
        std::lock_guard lock(_devices_lock);
        for (const auto& entry : _devices)
            devices.push_back(entry.first);
    }
    // Under each device's lock: no block of it is in delivery afterwards.
    for (varn::device* d : devices) {
        const varn::device_lock lock(d);
        // Only the data signal is cut, so device_deleting can still drop the entry later.
        disconnect(d, &varn::device::recieved_data, this, &chart::device_recieved_data);
    }
}

void chart::device_deleting()
{
    const QObject* gone = sender();
    std::lock_guard lock(_devices_lock);
    // The loop stops right after erase, which invalidates the iterator.
    for (auto entry = _devices.begin(); entry != _devices.end(); ++entry) {
        if (static_cast<QObject*>(entry->first) == gone) {
            disconnect(entry->first, nullptr, this, nullptr);
            _devices.erase(entry);
            return;
        }
    }
}

void chart::delete_series(gui::chart::series* s)
{
    // The curve is deleted under its device's lock, so the deletion and a data delivery to it do
    // not overlap.
    const varn::device_lock lock(device_of(s));
    delete s;
}

gui::chart::series* chart::as_series(::chart::series::series* s) const
{
    return qobject_cast<gui::chart::series*>(s);
}

void chart::emit_deleting()
{
    // exchange sets the flag and returns the old value, so every call after the first returns
    // here.
    if (std::exchange(_deleting_announced, true))
        return;
    disconnect_devices();
    Q_EMIT deleting();
}

// Curves

void chart::add_series(gui::chart::series* s)
{
    // Null curves and curves already present are ignored.
    if (!s || index_of(s) >= 0)
        return;
    auto* a = qobject_cast<gui::chart::axis_y*>(s->axis_y());
    // index_of gives the list length for an axis that is not in _axes_y, null or the own axis
    // included, so such a curve goes to the last axis.
    if (index_of(a) >= axes_y_count()) {
        a = current_axis_y();
        s->set_axis_y(a);
    }
    if (is_individual_axes_y_mode()) {
        // In individual mode each curve has its own axis, so an axis at a position below the
        // current curve count is taken and the curve gets a new one. E.g. with 2 curves, axis 1
        // leads to a new axis 2, while axis 2 is kept. An index of -1 becomes huge as unsigned and
        // is kept.
        if (unsigned(a->index()) < unsigned(series_count())) {
            a = create_custom_axis_y();
            add_axis_y(a);
            s->set_axis_y(a);
        }
        // In this mode the axis is shown exactly when its curve is.
        a->set_visible(s->isVisible());
    }
    // The row is appended under the axis' row. The model must hear of the insert around the
    // library's add.
    const int row = a->series_count();
    _series_model->beginInsertRows(_series_model->index_of(a), row, row);
    ::chart::widget::add(s);
    _series_model->endInsertRows();

    connect(s, &gui::chart::series::name_changed, _series_model, &model::series::update_series_name);
    connect(s, &gui::chart::series::color_changed, _series_model, &model::series::update_series_color);
    connect(s, &gui::chart::series::visible_changed, _series_model, &model::series::update_series_visible);
    // visible_changed also drives the axis visibility and the marker values, besides the panel
    // row.
    connect(s, &gui::chart::series::visible_changed, this, &chart::update_axis_y_visibility);
    connect(s, &gui::chart::series::visible_changed, _markers_model, &marker::model::values::series_data_changed);
    // A curve deleted elsewhere leaves the chart through this connection.
    connect(s, &gui::chart::series::deleting, this, &chart::deleting_series);

    _markers_model->add_series(s);
    set_bounds_x();
    // With the first curve, the x axis range is set anew.
    if (series_count() == 1)
        axis_x()->set_range(0, false);
}

void chart::remove_series(gui::chart::series* s)
{
    if (!s)
        return;
    // First of all: no block reaches the curve from here on.
    detach_from_device(s);
    if (index_of(s) < 0)
        return;
    // The curve is hidden and taken out of the markers model before it leaves the widget.
    s->set_visible(false);
    _markers_model->remove_series(s);

    auto* a = qobject_cast<gui::chart::axis_y*>(s->axis_y());
    // The row is read before the removal, while the axis still lists the curve; without an axis it
    // is row 0 under the root.
    const int row = a ? a->index_of(s) : 0;
    _series_model->beginRemoveRows(a ? _series_model->index_of(a) : QModelIndex(), row, row);
    ::chart::widget::remove(s);
    _series_model->endRemoveRows();

    // In individual mode the curve's own axis goes too, but only while at least two axes remain
    // and the axis is in the list. Its deleting signal takes it out through remove_axis_y.
    if (is_individual_axes_y_mode() && axes_y_count() >= 2 && index_of(a) < axes_y_count())
        delete a;

    // All three receivers are cut, so a later delete of the curve does not call remove_series
    // again.
    disconnect(s, nullptr, _series_model, nullptr);
    disconnect(s, nullptr, _markers_model, nullptr);
    disconnect(s, nullptr, this, nullptr);
    set_bounds_x();
}

void chart::remove_series()
{
    // The first curve is always taken. Non-gui curves are removed and deleted directly, so each
    // pass shrinks the list.
    while (!_series.isEmpty()) {
        ::chart::series::series* first = _series.first();
        gui::chart::series* s = as_series(first);
        if (!s) {
            ::chart::widget::remove(first);
            delete first;
            continue;
        }
        remove_series(s);
        delete_series(s);
    }
}

void chart::deleting_series()
{
    // A null sender or a non-gui sender gives null, which remove_series ignores.
    remove_series(qobject_cast<gui::chart::series*>(sender()));
}

void chart::move_series_before(gui::chart::series* s, gui::chart::series* before)
{
    const qsizetype from = _series.indexOf(s);
    if (from < 0)
        return;
    // The curve leaves the markers model and comes back at the same position it takes in _series.
    // E.g. [a,b,c] with c moved before a: [a,b], then to = 0, giving [c,a,b]. A null or absent
    // before moves it to the end.
    _markers_model->remove_series(s);
    _series.removeAt(from);
    qsizetype to = before ? _series.indexOf(before) : -1;
    if (to < 0)
        to = _series.size();
    _series.insert(to, s);
    _markers_model->insert_series(s, int(to));
}

int chart::series_count() const
{
    return int(_series.size());
}

gui::chart::series* chart::series_at(int i) const
{
    return i >= 0 && i < series_count() ? as_series(_series.at(i)) : nullptr;
}

gui::chart::series* chart::series_at(const QUuid& id) const
{
    // A null id matches no curve.
    if (id.isNull())
        return nullptr;
    for (::chart::series::series* c : _series)
        if (gui::chart::series* s = as_series(c); s && s->id() == id)
            return s;
    return nullptr;
}

gui::chart::series* chart::series_at(gui::chart::axis_y* a) const
{
    // The own axis maps to the marker series; any other axis to its first curve.
    if (a == own_axis_y())
        return _marker_series;
    for (::chart::series::series* c : _series)
        if (c->axis_y() == a)
            return as_series(c);
    return nullptr;
}

int chart::index_of(gui::chart::series* s) const
{
    return int(_series.indexOf(s));
}

void chart::get_series_by_axis(gui::chart::axis_y* a, std::back_insert_iterator<std::vector<gui::chart::series*>> out)
{
    // The own axis stands for every curve; non-gui curves are skipped.
    const bool all = a == own_axis_y();
    for (::chart::series::series* c : std::as_const(_series))
        if (all || c->axis_y() == a)
            if (gui::chart::series* s = as_series(c))
                *out++ = s;
}

void chart::get_axis_series(QList<gui::chart::series*>& list)
{
    // The sender is the axis asking for its curves.
    const QObject* axis = sender();
    for (::chart::series::series* c : std::as_const(_series))
        if (static_cast<QObject*>(c->axis_y()) == axis)
            if (gui::chart::series* s = as_series(c))
                list.append(s);
}

// Axes

gui::chart::axis_y* chart::own_axis_y() const
{
    // The constructor always gives the library an axis_y as its own axis, so the static_cast
    // holds.
    return static_cast<gui::chart::axis_y*>(::chart::widget::axis_y());
}

gui::chart::axis_y* chart::create_custom_axis_y() const
{
    return new gui::chart::axis_y(0, 1, nullptr);
}

gui::chart::axis_y* chart::current_axis_y() const
{
    // The last axis in the list is the current one; null when the list is empty.
    return _axes_y.isEmpty() ? nullptr : _axes_y.last();
}

gui::chart::axis_y* chart::axis_y_at(int i) const
{
    return i >= 0 && i < axes_y_count() ? _axes_y.at(i) : nullptr;
}

int chart::index_of(const gui::chart::axis_y* a) const
{
    const qsizetype i = _axes_y.indexOf(const_cast<gui::chart::axis_y*>(a));
    // An absent axis gives the list length, which callers compare against axes_y_count.
    return i < 0 ? axes_y_count() : int(i);
}

gui::chart::axis_y* chart::axis_at(QPoint p) const
{
    for (gui::chart::axis_y* a : _axes_y)
        if (a->boundingRect().contains(p))
            return a;
    return nullptr;
}

gui::chart::axis_y* chart::next_axis(gui::chart::axis_y* a) const
{
    const qsizetype i = _axes_y.indexOf(a);
    // The last axis, or an axis not in the list, has no next one.
    return i >= 0 && i + 1 < _axes_y.size() ? _axes_y.at(i + 1) : nullptr;
}

gui::chart::axis_y* chart::get_axis(QPoint p) const
{
    return qobject_cast<gui::chart::axis_y*>(vertical_axis_at(p));
}

gui::chart::axis_y* chart::get_popup_axis() const
{
    return get_axis(_menu_pos);
}

void chart::add_axis_y(gui::chart::axis_y* a)
{
    // Null and duplicate axes are ignored.
    if (!a || _axes_y.contains(a))
        return;
    // The theme is applied before the axis joins the scene.
    a->set_theme(is_dark_theme());
    connect(a, &gui::chart::axis_y::deleting, this, &chart::remove_axis_y);
    connect(a, &gui::chart::axis_y::title_changed, _series_model, &model::series::update_axis_title);
    connect(a, &gui::chart::axis_y::visible_changed, _series_model, &model::series::update_axis_visible);
    ::chart::widget::add(a);
    const int row = axes_y_count();
    _series_model->beginInsertRows(QModelIndex(), row, row);
    // set_chart and append run between begin and end, so the model sees the new row only inside
    // the insert.
    a->set_chart(this);
    _axes_y.append(a);
    _series_model->endInsertRows();
    // The positions are recomputed so that the new axis gets its share.
    set_axes_y();
}

void chart::add_new_axis_y()
{
    add_axis_y(create_custom_axis_y());
}

void chart::remove_axis_y()
{
    // The sender is the axis in its destructor, so only its base parts and its address are used.
    auto* a = static_cast<gui::chart::axis_y*>(sender());
    const int i = int(_axes_y.indexOf(a));
    // An axis that is no longer in the list still gets the marker and library clean-up below.
    if (i >= 0) {
        // The chart keeps at least one axis: the last one gone, a new one
        // takes its curves.
        gui::chart::axis_y* neighbour = nullptr;
        if (axes_y_count() >= 2) {
            // The curves go to the previous axis, or to the second axis when the first is removed.
            // E.g. removing A of [A,B,C] gives B; removing C gives B.
            neighbour = i > 0 ? _axes_y.at(i - 1) : _axes_y.at(1);
        } else {
            // With a single axis a new one is appended at index 1, so i stays valid.
            neighbour = create_custom_axis_y();
            add_axis_y(neighbour);
        }
        std::vector<gui::chart::series*> curves;
        get_series_by_axis(a, std::back_inserter(curves));
        for (gui::chart::series* s : curves)
            _series_model->move_series(s, neighbour, neighbour->series_count());
        // The row goes only after the curves have moved.
        _series_model->beginRemoveRows(QModelIndex(), i, i);
        _axes_y.removeAt(i);
        _series_model->endRemoveRows();
    }
    // Markers on the removed axis move to the own axis.
    _markers_model->replace_axis(a, own_axis_y());
    ::chart::widget::remove(a);
    set_axes_y();
}

void chart::reset_axes_y()
{
    _individual_axes_action->setChecked(false);
    _add_axis_action->setEnabled(true);
    // Axes are deleted from the back. Each deleting signal moves the curves to the previous axis,
    // so all curves end on the first axis.
    while (axes_y_count() > 1) {
        gui::chart::axis_y* last = _axes_y.last();
        delete last;
        // An axis that was never connected leaves the list here.
        _axes_y.removeOne(last);
    }
    // The remaining axis is fitted and shown.
    if (gui::chart::axis_y* a = current_axis_y()) {
        a->fit();
        a->set_visible(true);
    }
}

void chart::set_axes_y()
{
    // The unit span is split equally among the visible axes in list order: with 3 shown, 0 to 1/3,
    // 1/3 to 2/3, 2/3 to 1. Hidden axes get the whole span.
    const auto shown = std::count_if(_axes_y.begin(), _axes_y.end(), [](gui::chart::axis_y* a) { return a->isVisible(); });
    // With no visible axis, the positions stay as they are.
    if (shown == 0)
        return;
    const double n = double(shown);
    int k = 0;
    for (gui::chart::axis_y* a : std::as_const(_axes_y)) {
        if (a->isVisible()) {
            a->set_pos(k / n, (k + 1) / n);
            ++k;
        } else {
            a->set_pos(0, 1);
        }
    }
}

void chart::update_axis_y_visibility()
{
    // Outside individual mode, axis visibility does not follow the curves.
    if (!is_individual_axes_y_mode())
        return;
    auto* s = qobject_cast<gui::chart::series*>(sender());
    auto* a = s ? qobject_cast<gui::chart::axis_y*>(s->axis_y()) : nullptr;
    if (!a)
        return;
    a->setVisible(s->isVisible());
    set_axes_y();
}

void chart::set_individual_axes_y_mode(bool on)
{
    // Checked first, since is_individual_axes_y_mode reads the action.
    _individual_axes_action->setChecked(on);
    // New axes cannot be added by hand in individual mode.
    _add_axis_action->setEnabled(!on);
    _series_model->update_axes();
    if (on) {
        std::vector<gui::chart::series*> curves;
        // Every curve, in chart order.
        get_series_by_axis(own_axis_y(), std::back_inserter(curves));
        // Curve k goes to axis k, with axes added as needed. E.g. 3 curves and 1 axis add axes 1
        // and 2.
        for (size_t k = 0; k < curves.size(); ++k) {
            if (k >= size_t(axes_y_count()))
                add_axis_y(create_custom_axis_y());
            gui::chart::axis_y* a = _axes_y.at(qsizetype(k));
            if (curves[k]->axis_y() != a)
                _series_model->move_series(curves[k], a, a->series_count());
            a->set_visible(curves[k]->isVisible());
        }
        // Extra axes are deleted, keeping at least one; e.g. 2 curves and 4 axes leave 2.
        while (axes_y_count() > std::max<int>(int(curves.size()), 1)) {
            gui::chart::axis_y* last = _axes_y.last();
            delete last;
            _axes_y.removeOne(last);
        }
        for (gui::chart::axis_y* a : std::as_const(_axes_y))
            a->fit();
    } else {
        // The reset behaviour merges everything onto one axis; otherwise the axes stay as they
        // are.
        if (_off_behaviour == individual_axis_off_behaviour::reset)
            reset_axes_y();
        // An axis is shown unless all its curves are hidden; an empty axis reports Checked and
        // stays shown.
        for (gui::chart::axis_y* a : std::as_const(_axes_y))
            a->set_visible(a->get_series_visible_status() != Qt::Unchecked);
    }
    set_axes_y();
}

void chart::set_individual_axis_off_behaviour(individual_axis_off_behaviour behaviour)
{
    _off_behaviour = behaviour;
}

bool chart::is_individual_axes_y_mode() const
{
    return _individual_axes_action->isChecked();
}

void chart::set_axes_y_menu_visible(bool visible)
{
    _axes_menu->menuAction()->setVisible(visible);
}

// The x axis and fitting

void chart::set_bounds_x()
{
    const bool log = axis_x()->get_scale() == ::chart::axis::logarithmic;
    double lo = infinity;
    double hi = -infinity;
    for (::chart::series::series* c : std::as_const(_series)) {
        auto* s = as_series(c);
        if (!s || s->empty())
            continue;
        // On a log scale the lower bound comes from the second sample when there is one; otherwise
        // from the first.
        lo = std::min(lo, s->at_x(log ? std::min(1, s->size() - 1) : 0));
        hi = std::max(hi, s->back_x());
    }
    // With no data, non-finite bounds or a zero-width span, the bounds are 0 to 100, or 1 to 100
    // on a log scale.
    if (!std::isfinite(lo) || !std::isfinite(hi) || std::abs(lo - hi) < 1e-9) {
        lo = log ? 1.0 : 0.0;
        hi = 100.0;
    }
    axis_x()->set_boundaries(lo, hi, 0);
}

void chart::set_axis_x_mode(bool log)
{
    axis_x()->set_scale(log ? ::chart::axis::logarithmic : ::chart::axis::linear);
    set_bounds_x();
    // Every gui curve recomputes its paint data for the new scale.
    for (::chart::series::series* c : std::as_const(_series))
        if (auto* s = as_series(c))
            s->update_paint_data();
}

void chart::fit_axis(::chart::axis* a)
{
    double x0 = infinity, x1 = -infinity, y0 = infinity, y1 = -infinity;
    bool counted = false;
    for (::chart::series::series* c : std::as_const(_series)) {
        if (!c->isVisible())
            continue;
        // A vertical axis counts only its own curves, over the current x range. The x axis counts
        // every visible curve's full range.
        if (a->orient() == ::chart::axis::vertical) {
            if (c->axis_y() == a && c->axis_x())
                counted |= c->get_range_y(c->axis_x()->min(), c->axis_x()->max(), y0, y1);
        } else {
            counted |= c->get_ranges(x0, x1, y0, y1);
        }
    }
    // With nothing counted, the range stays as it was.
    if (!counted)
        return;
    if (a->orient() == ::chart::axis::vertical)
        a->set_range(y0, y1, 0, false);
    else
        axis_x()->set_range(x0, x1, 0, false);
}

void chart::fit_both(gui::chart::axis_y* axis)
{
    double x0 = infinity, x1 = -infinity, y0 = infinity, y1 = -infinity;
    bool counted = false;
    for (::chart::series::series* c : std::as_const(_series))
        if (c->isVisible() && c->axis_y() == axis)
            counted |= c->get_ranges(x0, x1, y0, y1);
    // Double-click calls this: the axis and x are fitted to the visible curves of that axis.
    if (!counted)
        return;
    axis->set_range(y0, y1, 0, false);
    axis_x()->set_range(x0, x1, 0, false);
}

void chart::get_neares_series_x(qreal& x, chart_line::pos_behaviors mode)
{
    // A marker reads the curves of its axis, all of them on the chart's own.
    gui::chart::axis_y* only = nullptr;
    // The sender is the marker asking. A marker on a real axis reads only that axis' curves.
    if (auto* m = qobject_cast<marker::single*>(sender()); m && m->axis() != own_axis_y())
        only = m->axis();
    std::vector<gui::chart::series*> counted;
    for (::chart::series::series* c : std::as_const(_series))
        if (gui::chart::series* s = as_series(c); s && (!only || s->axis_y() == only))
            counted.push_back(s);

    // Clamping keeps x inside the x span of those curves; e.g. a span of 2 to 8 turns x = 10 into
    // 8.
    if (mode == chart_line::clamp_to_range) {
        double lo = infinity, hi = -infinity;
        for (gui::chart::series* s : counted) {
            if (s->empty())
                continue;
            lo = std::min(lo, s->front_x());
            hi = std::max(hi, s->back_x());
        }
        // lo above hi means no curve had data, so the x axis boundaries are used instead.
        if (lo > hi) {
            lo = axis_x()->lower_boundary();
            hi = axis_x()->upper_boundary();
        }
        if (x < lo)
            x = lo;
        else if (x > hi)
            x = hi;
        return;
    }

    // Otherwise x snaps to the nearest sample x of the visible curves with at least 2 samples;
    // with none, x is unchanged.
    double best = x;
    double best_distance = infinity;
    for (gui::chart::series* s : counted) {
        if (!s->isVisible() || s->size() < 2)
            continue;
        const auto first = s->begin_data();
        // The samples are searched as sorted by x. E.g. xs 0,1,2 and x = 1.4 give i = 2; distances
        // 0.6 and 0.4 pick 1.
        const auto at = std::lower_bound(first, s->end_data(), x, [](const QPointF& p, double v) { return p.x() < v; });
        const int i = std::min(int(at - first), s->size() - 1);
        // The later sample first: it wins an equal distance.
        for (int k : {i, i - 1}) {
            if (k < 0)
                continue;
            const double distance = std::abs(x - s->at_x(k));
            if (distance < best_distance) {
                best_distance = distance;
                best = s->at_x(k);
            }
        }
    }
    x = best;
}

// Markers

void chart::add_single_marker()
{
    gui::chart::axis_y* axis = get_axis(_menu_pos);
    // The marker goes on the axis under the menu's position, or else on the own axis.
    auto* m = new marker::single(_marker_series, axis ? axis : own_axis_y(), is_dark_theme());
    _single_markers->add_marker(m);
    // The position is set before the marker joins the widget and the markers model, and once more
    // after.
    m->set_widget_pos(_release_pos.x());
    add_marker(m);
    m->set_widget_pos(_release_pos.x());
}

void chart::add_marker(marker::single* m)
{
    if (!m)
        return;
    ::chart::widget::add(m);
    // The marker asks the chart for the nearest sample x when it moves.
    connect(m, &marker::single::get_nearest_x, this, &chart::get_neares_series_x);
    connect(m, &marker::single::deleting, this, &chart::remove_marker);
    _markers_model->add_marker(m);
}

void chart::remove_marker()
{
    // The sender is the marker being deleted; deleteLater keeps the object valid until this slot
    // returns.
    auto* m = static_cast<marker::single*>(sender());
    _markers_model->remove_marker(m);
    ::chart::widget::remove(m);
    m->deleteLater();
}

void chart::delete_marker()
{
    // QPointer gives null when no marker was under the menu or it has gone, and deleting null does
    // nothing.
    delete _menu_marker.data();
}

void chart::clear_markers()
{
    QList<QPointer<marker::single>> gone;
    // Index 0 each time, as each removal shrinks the model.
    while (_markers_model->count_markers() > 0) {
        marker::single* m = _markers_model->marker(0);
        _markers_model->remove_marker(m);
        ::chart::widget::remove(m);
        gone.append(m);
    }
    if (gone.isEmpty())
        return;
    // Deletion waits for the next event loop turn. QPointer skips markers that were deleted
    // meanwhile.
    QTimer::singleShot(0, [gone] {
        for (const QPointer<marker::single>& m : gone)
            delete m.data();
    });
}

marker::single* chart::create_marker(const QDomElement& element)
{
    // Other types give null, and load skips them.
    if (element.attribute(QStringLiteral("type")) != QLatin1String("varn::gui::chart::marker::single"))
        return nullptr;
    auto* m = new marker::single(_marker_series, get_marker_axis(element), is_dark_theme());
    _single_markers->add_marker(m);
    return m;
}

gui::chart::axis_y* chart::get_marker_axis(const QDomElement& element) const
{
    bool ok = false;
    const int i = element.attribute(QStringLiteral("axis_idx")).toInt(&ok);
    // A missing, unparsable or out-of-range index gives the own axis. save writes the list length
    // for the own axis, so it loads back as the own axis.
    return ok && i >= 0 && i < axes_y_count() ? _axes_y.at(i) : own_axis_y();
}

void chart::reset()
{
    clear_markers();
    reset_axes_y();
}

// Switches and theme

void chart::set_updating(bool on)
{
    // An unchanged state returns with no signal; otherwise the curves are switched before the
    // flag.
    if (on == _updating.load())
        return;
    for (::chart::series::series* c : std::as_const(_series))
        if (auto* s = as_series(c))
            s->set_updating(on);
    _updating.store(on);
    Q_EMIT updating_changed(on);
}

void chart::set_cyclic(bool on)
{
    if (on == _cyclic.load())
        return;
    _cyclic.store(on);
    Q_EMIT cyclic_changed(on);
}

bool chart::is_dark_theme() const
{
    return _theme_action->isChecked();
}

void chart::set_theme(bool dark)
{
    const QColor background = dark ? Qt::black : Qt::white;
    setBackgroundBrush(background);
    _series_model->set_bgnd_color(background);
    _markers_model->set_theme(dark);
    if (auto* x = qobject_cast<gui::chart::axis_x*>(axis_x()))
        x->set_theme(dark);
    for (gui::chart::axis_y* a : std::as_const(_axes_y))
        a->set_theme(dark);
    // When the state changes, setChecked re-enters set_theme once through toggled; the nested call
    // finds the action already set and stops there.
    _theme_action->setChecked(dark);
}

void chart::set_background(QColor color)
{
    setBackgroundBrush(color);
    // Only the view and the markers get the colour; the series model and the axes keep the
    // theme's.
    _markers_model->set_bgnd_color(color);
}

void chart::set_series_panel_button_visible(bool visible)
{
    if (auto* x = qobject_cast<gui::chart::axis_x*>(axis_x()))
        x->set_series_panel_button_visible(visible);
}

// XML

void chart::save(QDomElement& root)
{
    QDomDocument document = root.ownerDocument();
    auto* x = qobject_cast<gui::chart::axis_x*>(axis_x());
    // Flags are written as 0 or 1, which is what is_one reads back.
    root.setAttribute(QStringLiteral("is_updating"), is_updating() ? 1 : 0);
    root.setAttribute(QStringLiteral("is_cyclic"), is_cyclic() ? 1 : 0);
    root.setAttribute(QStringLiteral("is_dark"), is_dark_theme() ? 1 : 0);
    root.setAttribute(QStringLiteral("series_panel_visible"), x && x->is_series_panel_visible() ? 1 : 0);
    root.setAttribute(QStringLiteral("individual_axes_y"), is_individual_axes_y_mode() ? 1 : 0);

    QDomElement axes = document.createElement(QStringLiteral("axes"));
    root.appendChild(axes);
    for (gui::chart::axis_y* a : std::as_const(_axes_y)) {
        QDomElement e = document.createElement(QStringLiteral("axis"));
        axes.appendChild(e);
        a->save(e);
        bool expanded = false;
        // The expanded state comes back through the signal's out-parameter and stays false with no
        // receiver.
        Q_EMIT get_axis_expand_state(expanded, _series_model->index_of(a));
        e.setAttribute(QStringLiteral("is_expaned"), expanded ? 1 : 0);
    }

    QDomElement markers = document.createElement(QStringLiteral("markers"));
    root.appendChild(markers);
    for (int i = 0; i < _markers_model->count_markers(); ++i) {
        marker::single* m = _markers_model->marker(i);
        QDomElement e = document.createElement(QStringLiteral("marker"));
        markers.appendChild(e);
        m->save(e);
        // The axis index is written after the marker's own save.
        e.setAttribute(QStringLiteral("axis_idx"), index_of(m->axis()));
    }
    QDomElement view = document.createElement(QStringLiteral("markers_view"));
    markers.appendChild(view);
    Q_EMIT save_marker_view(view);
}

void chart::load(const QDomElement& root)
{
    // Loading starts from one axis with all curves on it.
    reset_axes_y();
    set_updating(is_one(root, QStringLiteral("is_updating"), QStringLiteral("1")));
    set_cyclic(is_one(root, QStringLiteral("is_cyclic"), QStringLiteral("1")));
    // setChecked applies the theme through toggled when it changes it.
    _theme_action->setChecked(
        is_one(root, QStringLiteral("is_dark"), QString::number(is_default_theme_dark ? 1 : 0)));
    if (auto* x = qobject_cast<gui::chart::axis_x*>(axis_x()))
        x->set_series_panel_visible(is_one(root, QStringLiteral("series_panel_visible"), QStringLiteral("0")));

    // Axis i of the file fills axis i of the chart, with axes added as needed; the attribute name
    // matches the one save writes.
    int i = 0;
    for (QDomElement e = root.firstChildElement(QStringLiteral("axes")).firstChildElement(QStringLiteral("axis"));
         !e.isNull(); e = e.nextSiblingElement(QStringLiteral("axis")), ++i) {
        if (i >= axes_y_count())
            add_axis_y(create_custom_axis_y());
        gui::chart::axis_y* a = _axes_y.at(i);
        // The axis load moves the curves back by id.
        a->load(e);
        Q_EMIT set_axis_expand_state(is_one(e, QStringLiteral("is_expaned"), QStringLiteral("0")),
                                     _series_model->index_of(a));
    }
    // The mode is applied only after the axes and their curves are restored.
    set_individual_axes_y_mode(is_one(root, QStringLiteral("individual_axes_y"), QStringLiteral("0")));

    const QDomElement markers = root.firstChildElement(QStringLiteral("markers"));
    for (QDomElement e = markers.firstChildElement(QStringLiteral("marker")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("marker"))) {
        // Unknown marker types are skipped; known ones are loaded before they join the chart.
        if (marker::single* m = create_marker(e)) {
            m->load(e);
            add_marker(m);
        }
    }
    Q_EMIT restore_marker_view(markers.firstChildElement(QStringLiteral("markers_view")));
}

// Interaction

void chart::contextMenuEvent(QContextMenuEvent* event)
{
    // While the right button is held, a mouse context menu waits for the release.
    if (_right_pressed && event->reason() == QContextMenuEvent::Mouse) {
        // Raised at the press: the release decides.
        _pending_menu = std::pair(event->pos(), event->globalPos());
        event->accept();
        return;
    }
    popup_menu(event->pos(), event->globalPos());
    event->accept();
}

void chart::popup_menu(QPoint pos, QPoint global)
{
    // A press and release that moved (a zoom, a drag) opens no menu.
    if (_release_pos != _press_pos)
        return;
    // The marker under the click is remembered for Remove marker.
    _menu_marker = _markers_model->marker_at(pos);
    // Remove shows only over a marker, Clear only when markers exist.
    _remove_marker_action->setVisible(_menu_marker != nullptr);
    _clear_markers_action->setVisible(_markers_model->count_markers() != 0);
    const bool dark = _theme_action->isChecked();
    _theme_action->setText(dark ? tr("Set light theme") : tr("Set dark theme"));
    _theme_action->setIcon(QIcon(dark ? QStringLiteral(":chart/light_theme") : QStringLiteral(":chart/dark_theme")));
    // add_single_marker and get_popup_axis use this position.
    _menu_pos = pos;
    _menu->popup(global);
}

void chart::keyPressEvent(QKeyEvent* event)
{
    if (_interactive) {
        ::chart::axis* x = axis_x();
        const double min = x->min();
        const double max = x->max();
        const double lo = x->lower_boundary();
        const double hi = x->upper_boundary();
        // The width of the shown range, kept by the moves below.
        const double r = max - min;
        // The value width of 5 pixels.
        const double d = x->map_from_widget(5) - x->map_from_widget(0);
        const bool ctrl = event->modifiers() & Qt::ControlModifier;
        auto to = [x](double a, double b) { x->set_range(a, b, 0, false); };
        switch (event->key()) {
        // The range is scaled about its middle, by 10/11 for + and 1.1 for -.
        case Qt::Key_Plus: x->scale(QPointF(x->map_to_widget((min + max) / 2), 0), 10.0 / 11.0); break;
        case Qt::Key_Minus: x->scale(QPointF(x->map_to_widget((min + max) / 2), 0), 1.1); break;
        // Home and End jump to a boundary and keep the width.
        case Qt::Key_Home: to(lo, lo + r); break;
        case Qt::Key_End: to(hi - r, hi); break;
        case Qt::Key_PageUp: {
            // One width back, not past the lower boundary; e.g. lo 0: 30 to 50 becomes 10 to 30,
            // while 5 to 25 becomes 0 to 20.
            const double a = std::max(min - r, lo);
            to(a, a + r);
            break;
        }
        case Qt::Key_PageDown: {
            const double b = std::min(max + r, hi);
            to(b - r, b);
            break;
        }
        case Qt::Key_Left:
            // Ctrl widens the range by 5 pixels' worth; plain arrows shift by it, clamped at the
            // boundary.
            if (ctrl) {
                to(min - d, max);
            } else {
                const double a = std::max(min - d, lo);
                to(a, a + r);
            }
            break;
        case Qt::Key_Right:
            if (ctrl) {
                to(min, max + d);
            } else {
                const double b = std::min(max + d, hi);
                to(b - r, b);
            }
            break;
        default: break;
        }
    }
    ::chart::widget::keyPressEvent(event);
}

// The press position is recorded only when interactive, and popup_menu compares it with the
// release.
void chart::mousePressEvent(QMouseEvent* event)
{
    if (_interactive)
        _press_pos = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        // A right press clears any menu left waiting.
        _right_pressed = true;
        _pending_menu.reset();
    }
    ::chart::widget::mousePressEvent(event);
}

void chart::mouseReleaseEvent(QMouseEvent* event)
{
    // The release position is stored before the base handler runs.
    if (_interactive)
        _release_pos = event->position().toPoint();
    ::chart::widget::mouseReleaseEvent(event);
    if (event->button() == Qt::RightButton) {
        _right_pressed = false;
        // The waiting menu opens after the base handler, with the position of the original event.
        if (const auto pending = std::exchange(_pending_menu, std::nullopt))
            popup_menu(pending->first, pending->second);
    }
}

void chart::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A non-interactive chart leaves double-clicks to the base widget.
    if (!_interactive) {
        ::chart::widget::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF p = mapToScene(event->position().toPoint());
    // The loop runs over a copy, since fit_both sets axis ranges.
    const QList<gui::chart::axis_y*> axes = _axes_y;
    for (gui::chart::axis_y* a : axes)
        if (a->isVisible() && a->boundingRect().contains(p))
            fit_both(a);
}

void chart::mouseMoveEvent(QMouseEvent* event)
{
    // Tooltips update only while the overlay is hidden.
    if (!_overlay->isVisible()) {
        const QPoint p = event->position().toPoint();
        for (::chart::series::series* c : std::as_const(_series))
            if (gui::chart::series* s = as_series(c))
                s->set_tool_tip(p);
    }
    ::chart::widget::mouseMoveEvent(event);
}

void chart::add_instrument(const QPointF& p)
{
    ::chart::instrument::instrument* tool = placing_instrument();
    if (!tool)
        return;
    tool->add_point(p);
    // A complete tool returns the chart to its normal mode.
    if (tool->is_complete())
        _tool_mode = tool_normal;
}

void chart::draw_instrument(const QPointF& p)
{
    // The position is mapped to values on the x axis and the own y axis.
    if (::chart::instrument::instrument* tool = placing_instrument())
        tool->draw(QPointF(axis_x()->map_from_widget(p.x()), own_axis_y()->map_from_widget(p.y())));
}

void chart::dragEnterEvent(QDragEnterEvent* event)
{
    // Drags are accepted only with the series panel's format.
    if (event->mimeData()->hasFormat(series_mime))
        event->acceptProposedAction();
}

void chart::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasFormat(series_mime))
        event->acceptProposedAction();
}

void chart::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasFormat(series_mime))
        return;
    event->acceptProposedAction();
    // A drop outside every axis moves nothing.
    gui::chart::axis_y* target = axis_at(event->position().toPoint());
    if (!target)
        return;
    // A stream of 64-bit addresses; reading stops at the first error.
    QDataStream stream(event->mimeData()->data(series_mime));
    while (!stream.atEnd()) {
        qint64 address = 0;
        stream >> address;
        if (stream.status() != QDataStream::Ok)
            break;
        // Compared as numbers: only a curve of this chart is ever used.
        for (::chart::series::series* c : std::as_const(_series)) {
            if (qint64(quintptr(c)) != address)
                continue;
            if (gui::chart::series* s = as_series(c))
                _series_model->move_series(s, target, target->series_count());
            break;
        }
    }
}

// Export

void chart::copy_image()
{
    // The parent is grabbed when there is one; a -1 size means the whole widget.
    QWidget* whole = parentWidget() ? parentWidget() : static_cast<QWidget*>(this);
    QGuiApplication::clipboard()->setPixmap(whole->grab(QRect(QPoint(0, 0), QSize(-1, -1))), QClipboard::Clipboard);
}

void chart::save_image()
{
    const QString name = modal::save_file_name(this, tr("Save image"), QString(), QStringLiteral("(*.png)"));
    if (name.isEmpty())
        return;
    const QRectF area = scene()->sceneRect();
    // The image is sized to the scene rectangle and cleared to transparent before rendering.
    QImage image(int(area.width()), int(area.height()), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        render(&painter, QRectF(), QRect(), Qt::KeepAspectRatio);
    }
    // Failure is logged and reported in a message box.
    if (!image.save(name, "PNG")) {
        varn::logger::error(QStringLiteral("chart"), QStringLiteral("cannot save the image %1").arg(name));
        modal::message(QMessageBox::Critical, this, tr("Saving image"), tr("Error creating file"));
    }
}

void chart::save_text()
{
    // With no curves, no dialog opens.
    if (_series.isEmpty())
        return;
    const QString name =
        modal::save_file_name(this, tr("export to csv"), QString(), tr("csv files") + QStringLiteral("(*.csv)"));
    if (name.isEmpty())
        return;
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly)) {
        varn::logger::error(QStringLiteral("chart"), QStringLiteral("cannot create %1: %2").arg(name, file.errorString()));
        modal::message(QMessageBox::Critical, this, tr("Saving csv file"), tr("Error creating file"));
        return;
    }
    // Only visible curves become columns.
    std::vector<gui::chart::series*> shown;
    for (::chart::series::series* c : std::as_const(_series))
        if (gui::chart::series* s = as_series(c); s && s->isVisible())
            shown.push_back(s);
    // 6 significant digits; e.g. 3.14159265 becomes 3.14159.
    auto number = [](double v) { return QString::number(v, 'g', 6); };

    QTextStream out(&file);
    QStringList header{QStringLiteral("x")};
    for (gui::chart::series* s : shown)
        header.append(s->name().simplified());
    // Semicolon-separated with CRLF line ends; whitespace in names is collapsed, e.g. "x;U1;U2".
    out << header.join(u';') << "\r\n";
    // The x column comes from the first curve, shown or not; a curve with
    // fewer points leaves its field empty.
    gui::chart::series* first = as_series(_series.first());
    // When the first curve is not a gui curve, only the header is written.
    for (int i = 0; first && i < first->size(); ++i) {
        QStringList line{number(first->at_x(i))};
        for (gui::chart::series* s : shown)
            line.append(i < s->size() ? number(s->at_y(i)) : QString());
        out << line.join(u';') << "\r\n";
    }
    out.flush();
    // Write errors are checked after both flushes.
    if (out.status() != QTextStream::Ok || !file.flush() || file.error() != QFileDevice::NoError) {
        varn::logger::error(QStringLiteral("chart"), QStringLiteral("cannot write %1: %2").arg(name, file.errorString()));
        modal::message(QMessageBox::Critical, this, tr("Saving csv file"), tr("Error creating file"));
    }
}

} // namespace varn::gui::chart
