/*
 * Implements a measurement channel that scales its newest block of samples by its own factor,
 * keeps a ring of past samples and hands each block down to its analog children. Each construction
 * takes a colour from a shared hue that advances under a mutex. Readers on other threads take the
 * device lock, and so do purge and resizing of the history. Rate, colour, scale and unit notify on
 * change, and save, load, get_state, settings and set_parameter carry them to XML, JSON and
 * editors alongside the base node's own handling.
 */
#include "core/analog_data.h"

#include "core/device.h"
#include "core/device_lock.h"
#include "core/logger.h"
#include "core/tolerance.h"
#include "core/settings_description.h"

#include <QtCore/QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>

namespace varn {

// Unbounded; hsv_to_rgb wraps it into a single turn.
float analog_data::h = float(QRandomGenerator::global()->generateDouble() * 360.0);
QList<QString> analog_data::units;

namespace {

// Channels may be built on any thread; the shared hue must not be torn.
std::mutex& hue_mutex()
{
    // A function-local static is built on first use, so it exists before any channel constructor
    // takes it.
    static std::mutex m;
    return m;
}

// Hue in degrees, saturation and value in [0, 1]; components 0..255.
void hsv_to_rgb(float hue, float s, float v, int& r, int& g, int& b)
{
    while (hue < 0.0f)
        hue += 360.0f;
    while (hue >= 360.0f)
        hue -= 360.0f;
    const float a = hue / 60.0f;
    // The clamp keeps the sector in 0..5 even if rounding makes a reach 6 for a hue just under
    // 360.
    const int i = std::clamp(int(a), 0, 5);
    const float f = a - float(i);
    const float p = (1.0f - s) * v;
    const float q = (1.0f - f * s) * v;
    const float t = (1.0f - (1.0f - f) * s) * v;
    float rf = 0, gf = 0, bf = 0;
    // Example: hue 90, s = v = 1 gives a = 1.5, i = 1, f = 0.5, q = 0.5, p = 0, so red 0.5, green
    // 1, blue 0.
    switch (i) {
    case 0: rf = v; gf = t; bf = p; break;
    case 1: rf = q; gf = v; bf = p; break;
    case 2: rf = p; gf = v; bf = t; break;
    case 3: rf = p; gf = q; bf = v; break;
    case 4: rf = t; gf = p; bf = v; break;
    default: rf = v; gf = p; bf = q; break;
    }
    // Truncates, so 1.0 gives 255 and 0.5 gives 127.
    r = int(rf * 255.0f);
    g = int(gf * 255.0f);
    b = int(bf * 255.0f);
}

} // namespace

analog_data::analog_data(double rate)
    : data_model_node(analog_node, nullptr, false)
{
    // A parentless channel with its rate given directly.
    _rate.store(rate);
    generate_color();
}

analog_data::analog_data(analog_data* parent, bool hidden)
    : data_model_node(analog_node, parent, hidden)
{
    // A child takes its parent's rate and unit and passes on the parent's reference change;
    // without a parent the rate is 100000.
    if (parent) {
        _rate.store(parent->get_rate());
        _unit = parent->unit();
        connect(parent, &analog_data::reference_changed, this, &analog_data::reference_changed);
    } else {
        _rate.store(100000.0);
    }
    generate_color();
}

// Under a non-analog parent the rate stays 0 and the unit empty until set.
analog_data::analog_data(data_model_node* parent, bool hidden)
    : data_model_node(analog_node, parent, hidden)
{
    generate_color();
}

analog_data::~analog_data()
{
    prepare_deleting();
}

void analog_data::generate_color()
{
    std::lock_guard lock(hue_mutex());
    int r = 0, g = 0, b = 0;
    hsv_to_rgb(h, 1.0f, 1.0f, r, g, b);
    // Packed as 0xRRGGBB; red 127, green 255, blue 0 gives 8388352.
    _color.store(r * 65536 + g * 256 + b);
    // Each later channel's hue is 69 degrees further on.
    h += 69.0f;
}

void analog_data::set_data(std::vector<double>::iterator first, std::vector<double>::iterator last)
{
    // The scale is applied to the held block in place on every call.
    const double s = _scale.load();
    if (s != 1.0)
        for (auto& x : static_cast<std::vector<double>&>(*this))
            x *= s;

    const size_t ring = _history.size();
    if (ring > 0 && last > first) {
        size_t n = size_t(last - first);
        // Only the newest ring samples can survive, so older ones are skipped.
        if (n > ring) {
            first += std::ptrdiff_t(n - ring);
            n = ring;
        }
        // The copy splits at the ring's end. With ring 5, index 3 and n 4, two samples fill 3 and
        // 4, two fill 0 and 1, and the index becomes 2.
        const size_t head = std::min(n, ring - _history_index);
        std::copy(first, first + std::ptrdiff_t(head), _history.begin() + std::ptrdiff_t(_history_index));
        std::copy(first + std::ptrdiff_t(head), first + std::ptrdiff_t(n), _history.begin());
        _history_index = (_history_index + n) % ring;
    }

    // Visible and hidden analog children alike receive this node's whole block as their range.
    for (auto c : visible_children())
        if (c->type() == analog_node)
            static_cast<analog_data*>(c)->set_data(begin(), end());
    for (auto c : hidden_children())
        if (c->type() == analog_node)
            static_cast<analog_data*>(c)->set_data(begin(), end());
    Q_EMIT data_changed();
}

double analog_data::reference() const
{
    // This version climbs to the topmost analog ancestor, which answers 0.
    auto p = parent_node();
    if (p && p->type() == analog_node)
        return static_cast<const analog_data*>(p)->reference();
    return 0.0;
}

void analog_data::set_rate(double value)
{
    // A rate that differs too little does nothing, so no signal fires.
    if (!differs(value, _rate.load()))
        return;
    // Visible children are updated before this node stores its value and signals.
    for (auto c : visible_children())
        if (c->type() == analog_node)
            static_cast<analog_data*>(c)->set_rate(value);
    _rate.store(value);
    Q_EMIT rate_changed();
}

void analog_data::set_color(int value)
{
    // The atomic swap tells in one step whether the colour changed, so the signal fires only then.
    if (_color.exchange(value) != value)
        Q_EMIT color_changed();
}

void analog_data::set_scale(double value)
{
    // A non-finite scale would turn every later sample into NaN.
    if (!std::isfinite(value) || !differs(value, _scale.load()))
        return;
    // Takes effect on the next set_data.
    _scale.store(value);
    Q_EMIT scale_changed();
}

void analog_data::set_unit(QString value)
{
    // An equal unit causes no signal.
    if (value == _unit)
        return;
    _unit = value;
    Q_EMIT unit_changed();
}

// The readers of the block below serve scripts and views on threads of
// their own, while deliveries write the block: they read under the device
// lock (recursive, so a reader inside a delivery takes it again).

size_t analog_data::count() const
{
    const device_lock lock(this);
    return size();
}

double analog_data::value_at(size_t idx) const
{
    const device_lock lock(this);
    // Out of range answers 0 rather than failing.
    return idx < size() ? (*this)[idx] : 0.0;
}

double analog_data::front_value() const
{
    const device_lock lock(this);
    // An empty block answers 0.
    return empty() ? 0.0 : front();
}

double analog_data::back_value() const
{
    const device_lock lock(this);
    return empty() ? 0.0 : back();
}

quint64 analog_data::ptr() const
{
    // The node's handle, which the live-node registry resolves; never an
    // address, which a later node may reuse.
    return handle();
}

void analog_data::get_data(std::back_insert_iterator<std::vector<double>> out) const
{
    const device_lock lock(this);
    std::copy(begin(), end(), out);
}

std::vector<double> analog_data::history_ring() const
{
    const device_lock lock(this);
    // Returned by copy, so the caller holds no reference into the ring after the lock is released.
    return _history;
}

size_t analog_data::history_index() const
{
    const device_lock lock(this);
    return _history_index;
}

analog_data* analog_data::analog_data_root()
{
    // The climb stops at the first parent that is not analog.
    if (type() != analog_node)
        return nullptr;
    data_model_node* n = this;
    for (auto p = n->parent_node(); p && p->type() == analog_node; p = p->parent_node())
        n = p;
    return static_cast<analog_data*>(n);
}

void analog_data::lock_device(const QString& reason)
{
    // Does nothing when root() gives no device.
    if (auto d = root())
        d->lock_ai(reason);
}

void analog_data::unlock_device(const QString& reason)
{
    if (auto d = root())
        d->unlock_ai(reason);
}

void analog_data::purge()
{
    {
        // Deliveries write the block on another thread.
        const device_lock lock(this);
        // Swapping with a one-sample vector releases the old storage and leaves a single zero
        // rather than an empty block.
        std::vector<double>(1, 0.0).swap(*this);
    }
    // Only visible analog children are purged.
    for (auto c : visible_children())
        if (auto a = qobject_cast<analog_data*>(c))
            a->purge();
}

double analog_data::history() const
{
    const double r = _rate.load();
    // A rate near zero would divide by zero, so it answers 0. For example, 100000 samples at
    // 100000 per second are 1 second.
    if (std::abs(r) < 1e-15)
        return 0.0;
    const device_lock lock(this);
    return double(_history.size()) / r;
}

void analog_data::set_history(double seconds)
{
    // The length in samples is seconds times rate, so 2 seconds at 100000 per second are 200000.
    // NaN, infinite or negative lengths become 0.
    double length = seconds * _rate.load();
    if (!std::isfinite(length) || length < 0.0)
        length = 0.0;
    bool fits = true;
    {
        device_lock lock(this);
        try {
            // Rounds to the nearest count and frees the old ring through the swap.
            std::vector<double>(size_t(std::llround(length)), 0.0).swap(_history);
        } catch (const std::bad_alloc&) {
            // When the allocation fails, no history is kept instead of the call throwing.
            std::vector<double>().swap(_history);
            fits = false;
        }
        // The write position restarts at 0 for the new ring.
        _history_index = 0;
    }
    // Logged after the lock is released.
    if (!fits)
        logger::warning(QStringLiteral("analog_data"),
                        QStringLiteral("history of %1 seconds of \"%2\" does not fit in memory; no history kept")
                            .arg(seconds)
                            .arg(name()));
    Q_EMIT history_changed();
}

QJsonArray analog_data::getHistoryArray()
{
    const device_lock lock(this);
    QJsonArray result;
    const size_t n = _history.size();
    // The write position holds the oldest sample, so this starts there. With n 5 and index 2 the
    // order is 2, 3, 4, 0, 1.
    for (size_t i = 0; i < n; ++i)
        result.append(_history[(_history_index + i) % n]);
    return result;
}

void analog_data::save(QDomElement& element)
{
    // The base node's attributes are written only when the element already sits in a document
    // tree.
    if (!element.parentNode().isNull())
        data_model_node::save(element);
    element.setAttribute(QStringLiteral("color"), _color.load());
    element.setAttribute(QStringLiteral("unit"), _unit);
    element.setAttribute(QStringLiteral("scale"), _scale.load());
}

void analog_data::load(const QDomElement& element)
{
    data_model_node::load(element);
    bool ok = false;
    // An unparsable colour keeps the generated one.
    const int color = element.attribute(QStringLiteral("color")).toInt(&ok);
    if (ok)
        _color.store(color);
    // The unit is always overwritten; a missing attribute gives an empty unit.
    _unit = element.attribute(QStringLiteral("unit"));
    double scale = 1.0;
    // A missing scale means 1; a malformed one is reported and replaced by 1.
    if (element.hasAttribute(QStringLiteral("scale"))) {
        scale = element.attribute(QStringLiteral("scale")).toDouble(&ok);
        if (!ok || !std::isfinite(scale)) {
            logger::warning(QStringLiteral("analog_data"),
                            QStringLiteral("scale \"%1\" of \"%2\" is not a number, 1 used")
                                .arg(element.attribute(QStringLiteral("scale")), name()));
            scale = 1.0;
        }
    }
    _scale.store(scale);
}

void analog_data::get_state(QJsonObject& state)
{
    state[QStringLiteral("color")] = _color.load();
    state[QStringLiteral("scale")] = _scale.load();
    state[QStringLiteral("unit")] = _unit;
    data_model_node::get_state(state);
}

QJsonObject analog_data::settings() const
{
    auto result = data_model_node::settings();
    namespace sd = settings_description;
    result[QStringLiteral("10_color")] = sd::color_row(tr("Color"), _color.load());
    // Editable from 1e-6 to 1e6 with six decimals.
    result[QStringLiteral("11_scale")] = sd::double_row(tr("Scale"), _scale.load(), 1e-6, 1000000.0, 6);
    QJsonArray items;
    for (const auto& u : units)
        items.append(u);
    result[QStringLiteral("12_unit")] = sd::combobox_row(tr("Unit"), _unit, items, true);
    return result;
}

bool analog_data::set_parameter(const QString& name, const QVariant& value)
{
    // Parameters the base node knows are handled there first.
    if (data_model_node::set_parameter(name, value))
        return true;
    // The cast keeps the low 32 bits, so an opaque colour becomes a negative int.
    if (name == QLatin1String("color")) {
        // Colour boxes send 0xAARRGGBB as an unsigned number.
        set_color(int(quint32(value.toLongLong())));
        return true;
    }
    if (name == QLatin1String("scale")) {
        bool ok = false;
        const double v = value.toDouble(&ok);
        // An unparsable scale is ignored but still counts as handled.
        if (ok)
            set_scale(v);
        return true;
    }
    if (name == QLatin1String("unit")) {
        set_unit(value.toString());
        return true;
    }
    // Unknown names are left to the caller.
    return false;
}

} // namespace varn
