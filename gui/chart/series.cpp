/*
 * A chart curve that may be tied to an analog channel. The constructor wires the channel's colour,
 * name and destruction signals and the update thread's signals to the curve. The destructor
 * announces deletion, stops the worker, cuts its connections and deletes it. In colour mode 1 the
 * curve takes the channel's colour; in mode 0 it keeps its own. save/load and
 * settings/set_setting_value expose the same state as XML attributes and as settings rows.
 * get_y(x) interpolates between points, and the ranged get_x/get_y copy out the points inside [a,
 * b].
 */
#include "gui/chart/series.h"

#include "gui/chart/axis_y.h"
#include "gui/chart/chart.h"
#include "gui/chart/update_thread.h"

#include "core/analog_data.h"
#include "core/settings_description.h"

#include "chart/axis_horz.h"
#include "chart/axis_vert.h"

#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace varn::gui::chart {

namespace {

bool is_one(const QDomElement& element, const QString& name, const QString& fallback)
{
    // A missing attribute uses the fallback, and text that is not an integer converts to 0, which
    // reads as false.
    return element.attribute(name, fallback).toInt() == 1;
}

} // namespace

series::series(varn::analog_data* ad, ::chart::axis_horz* x_axis, ::chart::axis_vert* y_axis, QObject* owner)
    : line(x_axis, y_axis, Qt::black)
    , _ad(ad)
    , _update_thread(new update_thread(this))
    , _owner(owner)
    , _color_mode_items{tr("Custom"), tr("Source")}
    , _id(QUuid::createUuid())
{
    connect(_update_thread, &update_thread::burst_written, this, &series::data_changed);
    connect(_update_thread, &update_thread::begin_updating, this, &series::prepare_geometry_change);
    if (ad) {
        // With a direct connection the atomic is cleared in whichever thread destroys the channel,
        // at that moment and not later through the event queue.
        connect(ad, &QObject::destroyed, this, [this] { _ad.store(nullptr); }, Qt::DirectConnection);
        connect(ad, &varn::analog_data::color_changed, this, &series::set_icolor);
        connect(ad, &varn::analog_data::color_changed, this, &series::color_changed);
        connect(ad, &varn::data_model_node::name_changed, this, &series::name_changed);
        // The curve starts in the channel's colour, which matches the default colour mode 1.
        line::set_color(QColor(QRgb(ad->color())));
        Q_EMIT color_changed();
    }
    if (x_axis)
        connect(x_axis, &::chart::axis::signal_range_changed, this, &series::range_x_changed);
}

series::~series()
{
    prepare_for_deletion();
    // Stopped before its connections go: the worker's last notices are then
    // ordered before they are taken apart here.
    _update_thread->stop();
    disconnect(_update_thread, nullptr, this, nullptr);
    delete _update_thread;
}

void series::prepare_for_deletion()
{
    // exchange sets the flag and returns its old value, so deleting() is emitted once, even when a
    // derived destructor already called this.
    if (std::exchange(_deleting_announced, true))
        return;
    Q_EMIT deleting();
}

QString series::name() const
{
    // An empty own name means the channel's name is used; with no channel the name is empty.
    if (!_name.isEmpty())
        return _name;
    varn::analog_data* ad = _ad.load();
    return ad ? ad->name() : QString();
}

void series::set_name(QString name)
{
    if (name == _name)
        return;
    prepareGeometryChange();
    _name = name;
    Q_EMIT name_changed();
}

QString series::ad_unit() const
{
    varn::analog_data* ad = _ad.load();
    return ad ? ad->unit() : QString();
}

double series::left() const
{
    // An empty curve reports 0 for both of its ends.
    return empty() ? 0.0 : front_x();
}

double series::right() const
{
    return empty() ? 0.0 : back_x();
}

void series::set_tool_tip(QPoint)
{
    setToolTip(QString());
}

void series::save(QDomElement& element)
{
    element.setAttribute(QStringLiteral("name"), _name);
    // The colour is stored as its unsigned ARGB value in decimal.
    element.setAttribute(QStringLiteral("color"), QString::number(color().rgba()));
    element.setAttribute(QStringLiteral("is_color_custom"), _color_mode == 1 ? 1 : 0);
    element.setAttribute(QStringLiteral("is_visible"), isVisible() ? 1 : 0);
    element.setAttribute(QStringLiteral("id"), _id.toString());
}

void series::load(const QDomElement& element)
{
    // A missing attribute keeps the current name.
    set_name(element.attribute(QStringLiteral("name"), _name));
    if (element.hasAttribute(QStringLiteral("color")))
        // QColor(QRgb) takes red, green and blue only: the curve is opaque.
        set_color(QColor(QRgb(element.attribute(QStringLiteral("color")).toUInt())));
    _color_mode = is_one(element, QStringLiteral("is_color_custom"), QStringLiteral("0")) ? 1 : 0;
    // In mode 1 the channel's colour replaces the colour just loaded.
    set_icolor();
    // A curve with no visibility attribute is loaded as visible.
    set_visible(is_one(element, QStringLiteral("is_visible"), QStringLiteral("1")));
    if (element.hasAttribute(QStringLiteral("id")))
        _id = QUuid(element.attribute(QStringLiteral("id")));
}

QJsonObject series::settings()
{
    namespace sd = settings_description;
    QJsonObject result;
    // The two-digit prefixes fix the row order, and set_setting_value strips them again.
    result[QStringLiteral("00_name")] = sd::text_row(tr("Name"), name());
    result[QStringLiteral("01_color")] = sd::combobox_row(tr("Color"), _color_mode, _color_mode_items);
    // The custom colour row is offered only in mode 0.
    if (_color_mode == 0)
        result[QStringLiteral("02_custom_color")] = sd::color_row(tr("Custom color"), int(color().rgba()));
    return result;
}

bool series::set_setting_value(const QString& key, const QVariant& value)
{
    // mid(3) drops the prefix and underscore, e.g. "02_custom_color" becomes "custom_color".
    const QString name = key.mid(3);
    if (name == QLatin1String("name")) {
        set_name(value.toString());
        return true;
    }
    if (name == QLatin1String("color")) {
        // Only the two modes exist; anything else keeps the curve's own colour.
        set_custom_color(value.toUInt() == 1 ? 1 : 0);
        return true;
    }
    if (name == QLatin1String("custom_color")) {
        set_color(QColor::fromRgba(value.toUInt()));
        return true;
    }
    return false;
}

double series::get_y(double x)
{
    const int n = size();
    // Fewer than two points form no segment, so the result is 0.
    if (n < 2)
        return 0.0;
    if (std::isnan(x))
        return x;
    // The segment holding x, found by bisection: any grid, also a
    // logarithmic or uneven one. Beyond the ends the end segments extend.
    const auto first = begin_data();
    const auto after = std::upper_bound(first, end_data(), x, [](double v, const QPointF& p) { return v < p.x(); });
    // Example with points at x = 0, 1, 3 (n = 3). For x = 2, upper_bound lands on index 2, so i =
    // 1 and the segment is [1, 3]. For x = 5 it lands at the end (3), and i is clamped to 1. For x
    // = -1 it lands on 0, and i = -1 is clamped to 0. Bisection needs the points ordered by x.
    const int i = std::clamp(int(after - first) - 1, 0, n - 2);
    const double x0 = at_x(i);
    const double x1 = at_x(i + 1);
    const double y0 = at_y(i);
    const double y1 = at_y(i + 1);
    // At a vertical step (two equal x), points left of it get the first y; points at or right of
    // it get the second.
    if (x1 == x0)
        return x < x0 ? y0 : y1;
    // lerp gives the samples exactly at their own x.
    return std::lerp(y0, y1, (x - x0) / (x1 - x0));
}

void series::set_custom_color(int mode)
{
    // Mode 0 keeps the current colour; mode 1 takes the channel's colour at once, when there is a
    // channel.
    _color_mode = mode;
    set_icolor();
}

void series::set_visible(bool visible)
{
    // visible_changed is emitted only on a real change.
    if (visible == isVisible())
        return;
    setVisible(visible);
    Q_EMIT visible_changed();
}

void series::set_color(const QColor& color)
{
    line::set_color(color);
    Q_EMIT color_changed();
}

void series::set_axis_y(::chart::axis_vert* axis)
{
    // The same axis again does not stop the worker.
    if (axis == axis_y())
        return;
    _update_thread->stop();
    line::set_axis_y(axis);
}

void series::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    line::paint(painter, option, widget);
}

int series::index_of() const
{
    // Only a gui axis knows its chart. With another axis type or none, the result is -1.
    auto* axis = qobject_cast<gui::chart::axis_y*>(axis_y());
    auto* owner = axis ? axis->parent_chart() : nullptr;
    return owner ? owner->index_of(const_cast<series*>(this)) : -1;
}

template <class Out>
void series::copy_range(double a, double b, Out out, bool y) const
{
    // from is the first point with x >= a and to is the first with x > b, so both ends are
    // inclusive. Example: with x = 0, 1, 2, 3 and [1, 2], indices 1 and 2 are copied.
    const auto from = std::lower_bound(begin_data(), end_data(), a, [](const QPointF& p, double v) { return p.x() < v; });
    const auto to = std::upper_bound(from, end_data(), b, [](double v, const QPointF& p) { return v < p.x(); });
    for (auto p = from; p != to; ++p)
        *out++ = y ? at_y(int(p - begin_data())) : p->x();
}

void series::get_x(double a, double b, std::back_insert_iterator<std::vector<double>> out) const
{
    copy_range(a, b, out, false);
}

void series::get_y(double a, double b, std::back_insert_iterator<std::vector<double>> out) const
{
    copy_range(a, b, out, true);
}

void series::update_paint_data()
{
    // The change of the item's geometry is announced before the points are rebuilt.
    prepareGeometryChange();
    rebuild_paint_points();
}

void series::set_icolor()
{
    varn::analog_data* ad = _ad.load();
    // Without a channel, or in mode 0, the colour stays as it is.
    if (ad && _color_mode == 1)
        set_color(QColor(QRgb(ad->color())));
}

void series::prepare_geometry_change()
{
    // Connected to begin_updating, so this runs in the GUI thread after each pass of the worker.
    if (::chart::axis_horz* x = axis_x())
        x->set_prec(x->prec());
}

} // namespace varn::gui::chart
