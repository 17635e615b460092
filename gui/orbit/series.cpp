#include "gui/orbit/series.h"

#include "core/analog_data.h"
#include "core/device.h"
#include "core/device_lock.h"
#include "core/logger.h"
#include "core/make_child.h"
#include "core/queued_call.h"
#include "math/instant/freq.h"

#include "chart/axis_horz.h"
#include "chart/axis_vert.h"

#include <QtCore/QJsonObject>
#include <QtGui/QPainter>
#include <QtXml/QDomElement>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <new>

namespace varn::gui::orbit {

namespace {

// What the panel's spin boxes hold; windows read from a workspace are kept
// within it.
constexpr double max_window = 10000.0;

// Equal when |a − b| × 10^12 ≤ min(|a|, |b|): against 0 only an exact 0.
bool same(double a, double b)
{
    return qFuzzyCompare(a, b);
}

// seconds × rate as a whole number of samples, truncated; never negative.
// A product a rounding error short of a whole number counts as that number.
qsizetype samples_of(double value)
{
    if (!(value > 0.0))
        return 0;
    return qsizetype(std::floor(std::min(value, 1e15) + 1e-9));
}

double window_value(double v)
{
    return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, max_window);
}

void set_axis_range(::chart::axis* a, double max)
{
    // The library's own setter: both axes exactly −max … +max, without the
    // margin a framework axis adds for its curves.
    if (a)
        a->::chart::axis::set_range(-max, max, ::chart::axis::as_given, false);
}

} // namespace

series::series(QWidget*, ::chart::axis_horz* axis_x, ::chart::axis_vert* axis_y)
    : ::chart::series::series(axis_x, axis_y, Qt::black)
{
    set_axis_range(axis_x, _max);
    set_axis_range(axis_y, _max);
}

series::~series()
{
    // Deliveries run on other threads: each channel is let go under its
    // device lock before the members they would reach are destroyed.
    _freq.reset();
    release_channel(_x.data(), _x_queue);
    release_channel(_y.data(), _y_queue);
    if (_device) {
        const varn::device_lock lock(_device.data());
        disconnect(_device.data(), nullptr, this, nullptr);
    }
}

varn::analog_data* series::x() const
{
    return _x.data();
}

varn::analog_data* series::y() const
{
    return _y.data();
}

double series::freq() const
{
    return _freq ? _freq->get_value() : 0.0;
}

QColor series::color() const
{
    return _x ? QColor::fromRgb(QRgb(_x->color())) : QColor(Qt::black);
}

QString series::name() const
{
    return _x ? _x->name() : QString();
}

// Channels

void series::set_x(varn::analog_data* ad)
{
    if (ad == _x)
        return;
    release_channel(_x.data(), _x_queue);
    _x = ad;
    _freq.reset();
    if (ad) {
        {
            // The meter announces on the delivering thread: it is connected
            // before the next block can reach it.
            const varn::device_lock lock(ad);
            _freq.reset(varn::make_child<varn::math::instant::freq>(ad, QJsonObject()));
            if (_time > 0.0)
                _freq->set_time(_time);
            connect(
                _freq.get(), &varn::math::instant::value::changed, this, [this] { Q_EMIT freq_changed(); },
                Qt::DirectConnection);
        }
        init();
        connect_channel(ad, _x_queue);
    }
    Q_EMIT x_changed();
}

void series::set_y(varn::analog_data* ad)
{
    if (ad == _y)
        return;
    release_channel(_y.data(), _y_queue);
    _y = ad;
    if (ad) {
        if (_device) {
            const varn::device_lock lock(_device.data());
            disconnect(_device.data(), &varn::device::recieved_data, this, &series::update_series);
        }
        _device = ad->root();
        init();
        connect_channel(ad, _y_queue);
        // Queued whatever thread delivers: the copies of the blocks are
        // queued too, and the pairing must come after them. Connected under
        // the lock the notice is sent under, like every connection to a
        // signal of the delivering thread.
        if (_device) {
            const varn::device_lock lock(_device.data());
            connect(_device.data(), &varn::device::recieved_data, this, &series::update_series,
                    Qt::QueuedConnection);
        }
    }
    Q_EMIT y_changed();
}

void series::connect_channel(varn::analog_data* ad, channel_queue& queue)
{
    // Under the device lock the delivery holds: the copying handler is
    // whole before the first block reaches it.
    const varn::device_lock lock(ad);
    queue.data = connect(
        ad, &varn::analog_data::data_changed, this, [this, ad, &queue] { copy_block(ad, &queue); },
        Qt::DirectConnection);
    // A channel that goes is let go of; no pointer to it stays behind.
    queue.deleting = connect(
        ad, &varn::data_model_node::deleting, this,
        [this, &queue] {
            if (&queue == &_x_queue)
                set_x(nullptr);
            else
                set_y(nullptr);
        },
        Qt::DirectConnection);
}

void series::release_channel(varn::analog_data* ad, channel_queue& queue)
{
    const varn::device_lock lock(ad);
    disconnect(queue.data);
    disconnect(queue.deleting);
    ++_generation;
}

// Collecting and pairing

void series::copy_block(varn::analog_data* ad, channel_queue* queue)
{
    // The delivering thread, inside the device lock: the block is the one
    // just announced, whenever the GUI thread gets to it.
    std::vector<double> block(ad->begin(), ad->end());
    const unsigned generation = _generation.load();
    varn::post_queued(this, [this, queue, block = std::move(block), generation] { collect(queue, block, generation); });
}

void series::collect(channel_queue* queue, const std::vector<double>& block, unsigned generation)
{
    if (generation != _generation.load() || !_x || !_y)
        return;
    queue->count += qint64(block.size());
    queue->samples.insert(queue->samples.end(), block.begin(), block.end());
    // Y's device has stopped announcing its blocks: what waits for it is
    // dropped rather than held without end.
    if (queue->samples.size() > size_t(max_capacity)) {
        varn::logger::warning(QStringLiteral("orbit"),
                              QStringLiteral("%1: no block notices from the device of %2, samples dropped")
                                  .arg(name(), _y->name()));
        clear_window();
    }
}

void series::clear_window()
{
    for (channel_queue* q : {&_x_queue, &_y_queue}) {
        q->samples.clear();
        q->count = 0;
    }
    _points.clear();
    _head = 0;
}

void series::update_series(varn::device*)
{
    if (_x_queue.count != _y_queue.count) {
        clear_window();
        return;
    }
    std::vector<double>& xs = _x_queue.samples;
    std::vector<double>& ys = _y_queue.samples;
    const qsizetype n = qsizetype(std::min(xs.size(), ys.size()));
    const qsizetype capacity = _capacity;
    // The window keeps the newest `capacity` pairs, also when one delivery
    // brings more than that.
    qsizetype from = 0;
    if (n >= capacity) {
        _points.clear();
        _head = 0;
        from = n - capacity;
    } else {
        const qsizetype excess = qsizetype(_points.size() - _head) + n - capacity;
        if (excess > 0)
            _head += size_t(excess);
        if (_head > 0 && _points.size() + size_t(n) > _points.capacity()) {
            _points.erase(_points.begin(), _points.begin() + qsizetype(_head));
            _head = 0;
        }
    }
    for (qsizetype i = from; i < n; ++i)
        _points.emplace_back(xs[size_t(i)], ys[size_t(i)]);
    xs.erase(xs.begin(), xs.begin() + n);
    ys.erase(ys.begin(), ys.begin() + n);
    prepareGeometryChange();
}

void series::init()
{
    if (!_x || !_y)
        return;
    const varn::device_lock x_lock(_x.data());
    const varn::device_lock y_lock(_y.data());
    ++_generation;
    clear_window();
    if (_freq) {
        const double f = _freq->get_value();
        if (f > 0.0)
            _turns = f * _time;
        if (_time > 0.0)
            _freq->set_time(_time);
    }
    _capacity = int(std::min<qsizetype>(samples_of(_x->get_rate() * _time), max_capacity));
    // A smaller window gives its memory back. Half a window more is room
    // for the trimmed pairs until they are dropped.
    std::vector<QPointF>().swap(_points);
    try {
        _points.reserve(size_t(_capacity) + size_t(_capacity) / 2);
    } catch (const std::bad_alloc&) {
        varn::logger::warning(QStringLiteral("orbit"),
                              QStringLiteral("%1: no memory for %2 points in advance").arg(name()).arg(_capacity));
    }
}

// Window

void series::set_time(double t)
{
    if (same(t, _time))
        return;
    _time = t;
    if (_freq)
        _turns = t * _freq->get_value();
    if (_stop > t)
        _stop = t;
    if (_start > t)
        _start = 0.0;
    init();
    Q_EMIT time_changed();
}

void series::set_start(double t)
{
    if (same(t, _start))
        return;
    _start = t >= _time ? 0.0 : t;
    Q_EMIT start_changed();
}

void series::set_stop(double t)
{
    if (same(t, _stop))
        return;
    _stop = t >= _time ? _time : t;
    Q_EMIT stop_changed();
}

void series::set_turns(double n)
{
    if (same(n, _turns))
        return;
    _turns = n;
    if (_freq) {
        const double f = _freq->get_value();
        if (f > 0.0)
            _time = n / f;
        init();
    }
    Q_EMIT turns_changed();
}

// Scale and painting

void series::autoscale()
{
    if (!_x || !_y)
        return;
    prepareGeometryChange();
    auto block_max = [](varn::analog_data* ad, double& m) {
        const varn::device_lock lock(ad);
        if (ad->empty())
            return false;
        m = *std::max_element(ad->begin(), ad->end());
        return true;
    };
    double mx = 0.0;
    double my = 0.0;
    if (!block_max(_x.data(), mx) || !block_max(_y.data(), my))
        return;
    const double m = std::max(mx, my);
    // An empty or reversed range would follow: the axes stay.
    if (!(m > 0.0) || !std::isfinite(m))
        return;
    _max = 1.5 * m;
    set_axis_range(axis_x(), _max);
    set_axis_range(axis_y(), _max);
}

bool series::get_ranges(double&, double&, double&, double&)
{
    return true;
}

bool series::get_range_y(double, double, double&, double&)
{
    return true;
}

bool series::get_tool_tip(const QPoint&, QString&, QRect&) const
{
    return true;
}

void series::set_tool_tip(QPoint)
{
}

std::pair<qsizetype, qsizetype> series::drawn_stretch() const
{
    const double rate = _x ? _x->get_rate() : 0.0;
    const qsizetype size = qsizetype(_points.size() - _head);
    const qsizetype first = samples_of(rate * _start);
    const qsizetype count = samples_of(rate * (_stop - _start));
    // A stretch that reaches past the pairs held so far shows them all.
    if (first > size - count)
        return {0, size};
    return {first, count};
}

void series::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    ::chart::series::series::paint(painter, option, widget);
    ::chart::axis_horz* ax = axis_x();
    ::chart::axis_vert* ay = axis_y();
    if (!_x || !_y || _x_queue.count != _y_queue.count || !ax || !ay)
        return;
    const auto [first, count] = drawn_stretch();
    if (count < 2)
        return;
    const QRectF r = boundingRect();
    painter->save();
    painter->setClipRect(ay->plot_rect(), Qt::ReplaceClip);
    painter->translate(r.left(), r.top());
    painter->scale(r.width() / ax->range_scaled(), -r.height() / ay->range_scaled());
    painter->translate(-ax->min_scaled(), -ay->max_scaled());
    QPen pen(color(), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->drawPolyline(_points.data() + _head + first, int(count));
    painter->restore();
}

// Persistence

void series::save(QDomElement& element)
{
    element.setAttribute(QStringLiteral("time"), _time);
    element.setAttribute(QStringLiteral("start"), _start);
    element.setAttribute(QStringLiteral("stop"), _stop);
    element.setAttribute(QStringLiteral("turns"), _turns);
    element.setAttribute(QStringLiteral("max"), _max);
}

void series::load(const QDomElement& element)
{
    auto read = [&element](const char* name, const char* fallback) {
        return element.attribute(QLatin1String(name), QLatin1String(fallback)).toDouble();
    };
    // Negative or huge windows from a file would index outside the pairs.
    _time = window_value(read("time", "1"));
    _start = window_value(read("start", "0"));
    _stop = window_value(read("stop", "1"));
    _turns = window_value(read("turns", "1"));
    _max = read("max", "1");
}

} // namespace varn::gui::orbit
