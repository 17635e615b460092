/*
 * Extends the oscilloscope chart for revolution-synchronous display. A map from each curve to its
 * row in the series model is rebuilt on every model change and read under a lock when blocks are
 * built. Threshold and angular-pulse settings sit in atomics whose setters emit a signal only on a
 * real change. After each device delivery, that device's curves running at the block rate are
 * copied into a sample_block and emitted. A level-picking mode takes over the mouse and keys: a
 * left click on the curve's y axis emits level_picked, while a right click, Escape or a lost axis
 * cancels. save and load add these settings after the base chart's attributes.
 */
#include "gui/revscope/chart.h"

#include "gui/chart/marker/series.h"
#include "gui/chart/model/series.h"
#include "gui/revscope/axis_y.h"
#include "gui/revscope/marker/model/periodic.h"
#include "gui/revscope/marker/periodic.h"
#include "gui/revscope/marker/range.h"
#include "gui/revscope/series.h"

#include "core/analog_data.h"
#include "core/device.h"
#include "core/logger.h"

#include "chart/axis_vert.h"

#include <QtCore/QLocale>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPen>
#include <QtWidgets/QGraphicsLineItem>
#include <QtWidgets/QGraphicsScene>

#include <algorithm>

namespace varn::gui::revscope {

namespace {

QString number(double value)
{
    // The shortest form that reads back to the same double, so save and load lose no precision.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

double as_double(const QDomElement& element, const QString& name, const QString& fallback)
{
    // A missing attribute uses the fallback text; text that is not a number reads as 0.
    return element.attribute(name, fallback).toDouble();
}

} // namespace

chart::chart(QWidget* parent)
    : osc::chart(parent, new revscope::axis_y(0.0, 1.0), new marker::model::periodic(nullptr))
{
    // Registering the type lets sample_block be passed through queued signal connections.
    qRegisterMetaType<sample_block>("varn::gui::revscope::sample_block");
    gui::chart::model::series* model = series_model();
    // Each insertion, removal, move, reset or layout change rebuilds the ids, so a curve's id
    // always equals its current row.
    connect(model, &QAbstractItemModel::rowsInserted, this, &chart::index_curves);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &chart::index_curves);
    connect(model, &QAbstractItemModel::rowsMoved, this, &chart::index_curves);
    connect(model, &QAbstractItemModel::modelReset, this, &chart::index_curves);
    connect(model, &QAbstractItemModel::layoutChanged, this, &chart::index_curves);
}

void chart::index_curves()
{
    // Built without the lock and swapped in under it, so a reader holding _ids_lock sees either
    // the whole old map or the whole new one.
    std::map<const gui::chart::series*, int> ids;
    for (int i = 0; i < series_count(); ++i)
        ids.emplace(series_at(i), i);
    std::lock_guard lock(_ids_lock);
    _ids.swap(ids);
}

chart::~chart()
{
    // Passes false so that destruction removes any preview line without emitting
    // level_picking_cancelled.
    finish_level_picking(false);
}

gui::chart::axis_y* chart::create_custom_axis_y() const
{
    return new revscope::axis_y(0.0, 1.0);
}

gui::chart::series* chart::create_series(varn::analog_data* ad)
{
    // New curves take the chart's current time base and updating state and the current y axis.
    return new revscope::series(time(), is_updating(), ad, axis_x(), current_axis_y());
}

// Markers

marker::model::periodic* chart::periodic_markers() const
{
    return static_cast<marker::model::periodic*>(osc::chart::periodic_markers());
}

const char* chart::marker_type(marker_kind kind) const
{
    return marker_type_of<marker::range, marker::periodic>(kind);
}

gui::chart::marker::single* chart::new_marker(marker_kind kind, gui::chart::axis_y* axis)
{
    return new_marker_of<marker::range, marker::periodic>(kind, axis);
}

// Settings

template <class Signal>
void chart::store(std::atomic<double>& field, double value, Signal signal)
{
    // An equal value emits nothing. NaN never compares equal, so storing NaN emits every time.
    if (value == field.load())
        return;
    field.store(value);
    Q_EMIT(this->*signal)(value);
}

void chart::set_triggering_threshold_maximum(double threshold)
{
    store(_triggering_threshold_maximum, threshold, &chart::triggering_threshold_maximum_changed);
}

void chart::set_angular_pulse_detection(bool on)
{
    // exchange returns the previous value, so the signal fires only when the setting really
    // changes.
    if (_angular_pulse_detection.exchange(on) != on)
        Q_EMIT angular_pulse_detection_changed(on);
}

void chart::set_angular_pulse_channel(int index)
{
    if (_angular_pulse_channel.exchange(index) != index)
        Q_EMIT angular_pulse_channel_changed(index);
}

void chart::set_angular_threshold_minimum(double threshold)
{
    store(_angular_threshold_minimum, threshold, &chart::angular_threshold_minimum_changed);
}

void chart::set_angular_threshold_maximum(double threshold)
{
    store(_angular_threshold_maximum, threshold, &chart::angular_threshold_maximum_changed);
}

void chart::set_angular_pulses_per_revolution(int pulses)
{
    // Negative counts are stored as 0.
    pulses = std::max(pulses, 0);
    if (_angular_pulses_per_revolution.exchange(pulses) != pulses)
        Q_EMIT angular_pulses_per_revolution_changed(pulses);
}

void chart::set_first_angular_pulse_degrees(double degrees)
{
    // Limited to 0 … max_first_angular_pulse_degrees; NaN and negative values fail the test and
    // become 0.
    if (degrees > max_first_angular_pulse_degrees)
        degrees = max_first_angular_pulse_degrees;
    else if (!(degrees > 0.0))
        degrees = 0.0;
    store(_first_angular_pulse_degrees, degrees, &chart::first_angular_pulse_degrees_changed);
}

// Delivery

sample_block chart::make_block(varn::device* sender, const QList<gui::chart::series*>& curves)
{
    // The extractor counts samples per tacho index: every channel of a block
    // must run at the tacho's rate, else its revolutions are cut wrongly and
    // the rpm is off. The tacho's own rate rules when it is in the block.
    sample_block block;
    // The tacho's rate rules when the tacho is among the curves. Otherwise the first curve with
    // data and a positive rate sets it, and block.rate stays 0 when there is none.
    gui::chart::series* tacho = triggering_curve();
    if (tacho && curves.contains(tacho))
        if (varn::analog_data* ad = tacho->ad())
            block.rate = ad->get_rate();
    for (gui::chart::series* s : curves) {
        if (block.rate > 0.0)
            break;
        if (varn::analog_data* ad = s->ad())
            block.rate = ad->get_rate();
    }

    QString left_out;
    // Held for the whole loop, so the ids cannot be swapped while a block is being built.
    std::lock_guard ids_lock(_ids_lock);
    for (gui::chart::series* s : curves) {
        varn::analog_data* ad = s->ad();
        const auto id = _ids.find(s);
        // A curve filed under its device but not yet in the list has no id.
        if (!ad || id == _ids.end())
            continue;
        const double rate = ad->get_rate();
        // An exact comparison: for example, a 1000 Hz channel in a 2000 Hz block is skipped and
        // noted as " path (1000 Hz)".
        if (rate != block.rate) {
            left_out += QStringLiteral(" %1 (%2 Hz)").arg(ad->path()).arg(rate);
            continue;
        }
        channel_frame frame;
        frame.id = id->second;
        frame.path = ad->path();
        frame.name = ad->name();
        frame.unit = ad->unit();
        frame.color = ad->color();
        // Copies every sample the channel's data holds at this moment.
        frame.samples = QList<double>(ad->begin(), ad->end());
        block.channels.append(std::move(frame));
    }

    bool changed = false;
    {
        std::lock_guard lock(_left_out_lock);
        // One record per sender; the debug line appears only when the set of left-out channels
        // changes, not on every block.
        QString& last = _left_out[sender];
        changed = last != left_out;
        last = left_out;
    }
    if (changed)
        logger::debug(QStringLiteral("revscope"),
                      left_out.isEmpty()
                          ? QStringLiteral("every channel of %1 is at the block rate %2 Hz").arg(sender->name()).arg(block.rate)
                          : QStringLiteral("left out of the blocks of %1 at %2 Hz:%3")
                                .arg(sender->name())
                                .arg(block.rate)
                                .arg(left_out));
    return block;
}

void chart::device_recieved_data(varn::device* sender)
{
    // The sweeps as the oscilloscope's; the block copies the channels'
    // newest samples, which the sweeps leave as they are.
    osc::chart::device_recieved_data(sender);
    // Blocks are built only while triggering is on and a triggering channel is chosen.
    if (!is_triggering() || triggering_channel() < 0)
        return;
    const QList<gui::chart::series*> curves = device_series(sender);
    if (curves.isEmpty())
        return;
    const sample_block block = make_block(sender, curves);
    // No signal is sent when every curve was skipped.
    if (!block.channels.isEmpty())
        Q_EMIT sample_block_ready(block);
}

// Level picking

bool chart::begin_level_picking(const QString& parameter, int index)
{
    // Fails without touching any current picking when the index has no curve or the curve has no y
    // axis.
    gui::chart::series* s = series_at(index);
    ::chart::axis* axis = s ? s->axis_y() : nullptr;
    if (!axis)
        return false;
    // Quietly ends any earlier picking and removes its preview line.
    finish_level_picking(false);
    _picking_parameter = parameter;
    _picking_axis = axis;

    _preview = new QGraphicsLineItem();
    QPen pen(QBrush(QColor(255, 215, 0, 255), Qt::SolidPattern), 1.5, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
    _preview->setPen(pen);
    // The high z value keeps the line above the curves and markers; it stays hidden until the
    // pointer is over the axis.
    _preview->setZValue(1'000'000);
    _preview->hide();
    scene()->addItem(_preview);

    setCursor(Qt::CrossCursor);
    // Focus lets Escape reach keyPressEvent.
    setFocus();
    return true;
}

void chart::cancel_level_picking()
{
    finish_level_picking(true);
}

void chart::finish_level_picking(bool cancelled)
{
    // Picking is active while the parameter is non-empty, so a second finish emits no second
    // cancel.
    const bool was_active = !_picking_parameter.isEmpty();
    if (_preview) {
        scene()->removeItem(_preview);
        delete _preview;
        _preview = nullptr;
    }
    _picking_parameter.clear();
    _picking_axis.clear();
    _swallow_release = false;
    unsetCursor();
    setToolTip(QString());
    if (cancelled && was_active)
        Q_EMIT level_picking_cancelled();
}

bool chart::picked_value(const QPoint& viewport_pos, double& value) const
{
    if (!_picking_axis)
        return false;
    const QPointF p = mapToScene(viewport_pos);
    // A point outside the axis's rectangle gives no value.
    if (!_picking_axis->boundingRect().contains(p))
        return false;
    value = _picking_axis->map_from_widget(p.y());
    return true;
}

void chart::mouseMoveEvent(QMouseEvent* event)
{
    if (_picking_parameter.isEmpty()) {
        gui::chart::chart::mouseMoveEvent(event);
        return;
    }
    event->accept();
    // Picking cannot go on once the axis pointer is null, so it ends as cancelled.
    if (!_picking_axis) {
        finish_level_picking(true);
        return;
    }
    double value = 0.0;
    if (picked_value(event->position().toPoint(), value)) {
        const QRectF r = _picking_axis->boundingRect();
        const double y = mapToScene(event->position().toPoint()).y();
        _preview->setLine(r.left(), y, r.right(), y);
        _preview->show();
        setToolTip(QString::number(value, 'g', 10));
    } else {
        _preview->hide();
        setToolTip(QString());
    }
}

void chart::mousePressEvent(QMouseEvent* event)
{
    if (_picking_parameter.isEmpty()) {
        gui::chart::chart::mousePressEvent(event);
        return;
    }
    event->accept();
    // The matching release must not reach the base chart. finish_level_picking resets this flag,
    // which is why it is set again after each call below.
    _swallow_release = true;
    if (event->button() == Qt::RightButton) {
        finish_level_picking(true);
        _swallow_release = true;
        return;
    }
    double value = 0.0;
    // A left click off the axis, or any other button, is swallowed but keeps picking active.
    if (event->button() == Qt::LeftButton && picked_value(event->position().toPoint(), value)) {
        // Copied before finish_level_picking clears it.
        const QString parameter = _picking_parameter;
        finish_level_picking(false);
        _swallow_release = true;
        Q_EMIT level_picked(parameter, value);
    }
}

void chart::mouseReleaseEvent(QMouseEvent* event)
{
    // Consumes exactly one release after a picking press.
    if (!_swallow_release) {
        gui::chart::chart::mouseReleaseEvent(event);
        return;
    }
    _swallow_release = false;
    event->accept();
}

void chart::keyPressEvent(QKeyEvent* event)
{
    // Escape only cancels while picking; otherwise it goes to the base chart.
    if (!_picking_parameter.isEmpty() && event->key() == Qt::Key_Escape) {
        finish_level_picking(true);
        event->accept();
        return;
    }
    gui::chart::chart::keyPressEvent(event);
}

// XML

void chart::save(QDomElement& root)
{
    // The oscilloscope's attributes first, then these settings on the same element.
    osc::chart::save(root);
    root.setAttribute(QStringLiteral("triggering_threshold_maximum"), number(triggering_threshold_maximum()));
    root.setAttribute(QStringLiteral("angular_pulse_detection"), angular_pulse_detection() ? 1 : 0);
    root.setAttribute(QStringLiteral("angular_pulse_channel"), angular_pulse_channel());
    root.setAttribute(QStringLiteral("angular_threshold_minimum"), number(angular_threshold_minimum()));
    root.setAttribute(QStringLiteral("angular_threshold_maximum"), number(angular_threshold_maximum()));
    root.setAttribute(QStringLiteral("angular_pulses_per_revolution"), angular_pulses_per_revolution());
    root.setAttribute(QStringLiteral("first_angular_pulse_degrees"), number(first_angular_pulse_degrees()));
}

void chart::load(const QDomElement& root)
{
    osc::chart::load(root);
    // Every value goes through its setter, so limits apply and change signals fire; defaults are 1
    // for the maxima and 0 for the rest.
    set_triggering_threshold_maximum(as_double(root, QStringLiteral("triggering_threshold_maximum"), QStringLiteral("1")));
    set_angular_pulse_detection(
        root.attribute(QStringLiteral("angular_pulse_detection"), QStringLiteral("0")).toInt() == 1);
    // Workspaces from before angular pulses share the tacho channel.
    const QString tacho = root.attribute(QStringLiteral("triggering_channel"), QStringLiteral("-1"));
    // The triggering channel itself defaults to -1 when absent.
    set_angular_pulse_channel(root.attribute(QStringLiteral("angular_pulse_channel"), tacho).toInt());
    set_angular_threshold_minimum(as_double(root, QStringLiteral("angular_threshold_minimum"), QStringLiteral("0")));
    set_angular_threshold_maximum(as_double(root, QStringLiteral("angular_threshold_maximum"), QStringLiteral("1")));
    set_angular_pulses_per_revolution(
        root.attribute(QStringLiteral("angular_pulses_per_revolution"), QStringLiteral("0")).toInt());
    set_first_angular_pulse_degrees(as_double(root, QStringLiteral("first_angular_pulse_degrees"), QStringLiteral("0")));
}

} // namespace varn::gui::revscope
