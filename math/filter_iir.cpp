/*
 * Turns an IIR kit design into a derived channel. Setters validate a value, store it in an atomic
 * field and call rebuild, which under the device lock builds the parameter block the kit's layout
 * asks for. Each incoming block is copied into the channel and run in place through the design
 * before analog_data receives it. Kit failures are logged after the lock is released. settings,
 * save, load, get_state and set_parameter expose the same fields to the settings table, workspace
 * files and named-parameter calls.
 */
#include "math/filter_iir.h"

#include "core/logger.h"
#include "core/settings_description.h"
#include "core/device_lock.h"
#include "core/tolerance.h"

#include "iir/filter.h"

#include <algorithm>
#include <cmath>

namespace varn::math {

namespace {

const QString log_tag = QStringLiteral("filter");

// Any value outside bessel to rbj becomes undef, which rebuild treats as no design; for example 9
// gives undef.
filter_iir::kinds valid_kind(int k)
{
    return k >= filter_iir::bessel && k <= filter_iir::rbj ? filter_iir::kinds(k) : filter_iir::undef;
}

// Out-of-range types fall back to lowpass rather than to an empty state; for example 12 gives
// lowpass.
filter_iir::types valid_type(int t)
{
    return t >= filter_iir::lowpass && t <= filter_iir::allpass ? filter_iir::types(t) : filter_iir::lowpass;
}

// Order 0 or below becomes 1; anything above the kit's maximum becomes that maximum.
int valid_order(int n)
{
    return std::clamp(n, 1, iir::limits::max_order);
}

// Types with a band width; settings shows the Band, Left and Right rows only for these.
bool is_band(filter_iir::types t)
{
    return t == filter_iir::bandpass || t == filter_iir::bandpass1 || t == filter_iir::bandpass2
        || t == filter_iir::bandstop || t == filter_iir::bandshelf;
}

// Types with a gain; settings shows the Gain row only for these.
bool is_shelf(filter_iir::types t)
{
    return t == filter_iir::lowshelf || t == filter_iir::highshelf || t == filter_iir::bandshelf;
}

// Sets a design's parameter block; the kit's reason when it fell back to a
// pass-through.
QString set_block(iir::filter& design, const std::vector<double>& block)
{
    if (design.set_params(block) == iir::outcome::failed)
        return QString::fromStdString(design.reason());
    return QString();
}

void report(const filter_iir& f, const QString& failure)
{
    if (!failure.isEmpty())
        logger::warning(log_tag, filter_iir::tr("%1: %2; the filter passes the signal unchanged").arg(f.full_name(), failure));
}

} // namespace

// Without a source the channel gets no name and no design until load or a setter builds one.
filter_iir::filter_iir(varn::analog_data* source, bool hidden)
    : analog_data(source, hidden)
{
    if (source) {
        set_name(tr("filter"));
        rebuild(true);
    }
}

filter_iir::~filter_iir()
{
    prepare_deleting();
}

void filter_iir::rebuild(bool renew)
{
    // Filled inside the locked block and reported only after it, so the log call runs outside the
    // lock.
    QString failure;
    {
        const device_lock lock(this);
        const kinds k = _kind.load();
        // undef drops the design, after which set_data leaves samples untouched and response
        // returns zeros.
        if (k == undef) {
            _design.reset();
        } else {
            const auto family = iir::family(k);
            // A type the family cannot build is replaced by lowpass and forces a fresh design
            // object.
            if (!iir::offers(family, iir::type(_type.load()))) {
                _type.store(lowpass);
                renew = true;
            }
            const auto type = iir::type(_type.load());
            // Without renew the existing design object is reused and only its parameters are set
            // again.
            if (renew || !_design)
                _design = std::make_unique<iir::filter>(family, type);
            std::vector<double> block;
            // The kit decides which parameters a family and type take and in what order, and the
            // block follows that order; a layout of rate, order, frequency would yield {rate, 4,
            // 100.0} for order 4 at 100 Hz.
            for (auto p : iir::layout(family, type)) {
                switch (p) {
                case iir::parameter::rate: block.push_back(get_rate()); break;
                case iir::parameter::order: block.push_back(_order.load()); break;
                case iir::parameter::frequency: block.push_back(_frequency.load()); break;
                case iir::parameter::width: block.push_back(_width.load()); break;
                case iir::parameter::gain: block.push_back(_gain.load()); break;
                case iir::parameter::ripple: block.push_back(_ripple.load()); break;
                case iir::parameter::stop: block.push_back(_stop.load()); break;
                case iir::parameter::q: block.push_back(_q.load()); break;
                case iir::parameter::slope: block.push_back(_slope.load()); break;
                }
            }
            failure = set_block(*_design, block);
        }
    }
    report(*this, failure);
    // Emitted on every rebuild, including undef and failed ones.
    Q_EMIT changed();
}

bool filter_iir::update(std::atomic<double>& field, double value)
{
    // NaN and infinity are ignored, as is a value within tolerance of the stored one, so repeating
    // the same value causes no rebuild.
    if (!std::isfinite(value) || !differs(value, field.load()))
        return false;
    field.store(value);
    rebuild(false);
    return true;
}

void filter_iir::set_kind(kinds kind)
{
    // Validated before the comparison, so a second invalid kind also maps to undef and returns
    // early.
    kind = valid_kind(kind);
    if (kind == _kind.load())
        return;
    _kind.store(kind);
    // A new kind changes the design's structure, so a fresh design object is built.
    rebuild(true);
}

void filter_iir::set_type(types type)
{
    type = valid_type(type);
    if (type == _type.load())
        return;
    _type.store(type);
    // A new type changes the design's structure, so a fresh design object is built.
    rebuild(true);
}

void filter_iir::set_order(int order)
{
    order = valid_order(order);
    if (order == _order.load())
        return;
    _order.store(order);
    // Order only changes parameters, so the existing design object is kept.
    rebuild(false);
}

void filter_iir::set_frequency(double value)
{
    if (!update(_frequency, value))
        return;
    // Frequency also moves both band edges, hence band_changed as well.
    Q_EMIT frequency_changed();
    Q_EMIT band_changed();
}

void filter_iir::set_width(double value)
{
    if (!update(_width, value))
        return;
    // Width also moves both band edges, hence band_changed as well.
    Q_EMIT width_changed();
    Q_EMIT band_changed();
}

void filter_iir::set_gain(double value)
{
    // Gain, ripple, stop, q and slope are reported only through the changed signal that rebuild
    // emits.
    update(_gain, value);
}

void filter_iir::set_ripple(double value)
{
    update(_ripple, value);
}

void filter_iir::set_stop(double value)
{
    update(_stop, value);
}

void filter_iir::set_q(double value)
{
    update(_q, value);
}

void filter_iir::set_slope(double value)
{
    update(_slope, value);
}

// Keeps the right edge fixed: with frequency 100 and width 10 the band is 95 to 105; set_left(90)
// gives width 15 and frequency 97.5, right still 105.
void filter_iir::set_left(double x)
{
    const double r = right();
    // NaN is rejected too, since !(x < r) holds for it; a left edge at or past the right one would
    // give a zero or negative width.
    if (!std::isfinite(x) || !(x < r))
        return;
    // Both fields are stored directly rather than through update, so the pair changes with a
    // single rebuild.
    _width.store(r - x);
    _frequency.store((r + x) / 2.0);
    rebuild(false);
    Q_EMIT frequency_changed();
    Q_EMIT band_changed();
}

// Mirror of set_left, keeping the left edge: from 95 to 105, set_right(115) gives width 20 and
// frequency 105.
void filter_iir::set_right(double x)
{
    const double l = left();
    if (!std::isfinite(x) || !(x > l))
        return;
    _width.store(x - l);
    _frequency.store((l + x) / 2.0);
    rebuild(false);
    Q_EMIT frequency_changed();
    Q_EMIT band_changed();
}

void filter_iir::reset() const
{
    // Held so that clearing the delay state does not interleave with a rebuild or another locked
    // call.
    const device_lock lock(this);
    if (_design)
        _design->reset();
}

double filter_iir::response(double f) const
{
    const device_lock lock(this);
    // The kit's response is complex; only its magnitude is returned.
    return _design ? std::abs(_design->response(f)) : 0.0;
}

std::vector<double> filter_iir::response(std::span<const double> f) const
{
    // Allocated before locking so the lock covers only the evaluation loop.
    std::vector<double> result(f.size(), 0.0);
    const device_lock lock(this);
    if (_design)
        for (std::size_t i = 0; i < f.size(); ++i)
            result[i] = std::abs(_design->response(f[i]));
    return result;
}

void filter_iir::set_data(std::vector<double>::iterator first, std::vector<double>::iterator last)
{
    // The incoming samples are copied into the channel's own vector, and the design filters that
    // copy in place.
    std::vector<double>::assign(first, last);
    if (_design)
        _design->process(size(), data());
    // analog_data then receives the channel's own, already filtered, range.
    analog_data::set_data(begin(), end());
}

void filter_iir::set_rate(double rate)
{
    // The base rate is set first so that get_rate below already returns the new value.
    analog_data::set_rate(rate);
    QString failure;
    {
        const device_lock lock(this);
        if (!_design)
            return;
        // Reuses the current parameters with only the first entry replaced by get_rate, instead of
        // a full rebuild; with no design or an empty block nothing is set or reported.
        std::vector<double> block = _design->params();
        if (block.empty())
            return;
        block[0] = get_rate();
        failure = set_block(*_design, block);
    }
    report(*this, failure);
}

bool filter_iir::set_parameter(const QString& name, const QVariant& value)
{
    // Names the base class knows are handled there first; only the rest reach the filter's own.
    if (analog_data::set_parameter(name, value))
        return true;
    bool ok = false;
    if (name == QLatin1String("kind") || name == QLatin1String("type") || name == QLatin1String("order")) {
        const int v = value.toInt(&ok);
        // A recognised name with a non-integer value is consumed and ignored, still returning
        // true.
        if (!ok)
            return true;
        if (name == QLatin1String("kind"))
            set_kind(kinds(v));
        else if (name == QLatin1String("type"))
            set_type(types(v));
        else
            set_order(v);
        return true;
    }
    using setter = void (filter_iir::*)(double);
    // Built once on the first call; each name maps to the setter that validates it, for example
    // "band" to set_width.
    static const QList<std::pair<QLatin1String, setter>> doubles{
        {QLatin1String("freq"), &filter_iir::set_frequency}, {QLatin1String("band"), &filter_iir::set_width},
        {QLatin1String("left"), &filter_iir::set_left},      {QLatin1String("right"), &filter_iir::set_right},
        {QLatin1String("gain"), &filter_iir::set_gain},      {QLatin1String("slope"), &filter_iir::set_slope},
        {QLatin1String("ripple"), &filter_iir::set_ripple},  {QLatin1String("stop"), &filter_iir::set_stop},
        {QLatin1String("q"), &filter_iir::set_q},
    };
    for (const auto& [key, set] : doubles) {
        if (name != key)
            continue;
        const double v = value.toDouble(&ok);
        if (ok)
            (this->*set)(v);
        return true;
    }
    return false;
}

QJsonObject filter_iir::settings() const
{
    namespace sd = settings_description;
    auto result = analog_data::settings();
    // The unit row that analog_data adds is not offered for this channel.
    result.remove(QStringLiteral("12_unit"));
    const kinds k = kind();
    const types t = type();
    const double nyquist = get_rate() * 0.5;
    // The limits keep the table inside what the kit designs without
    // clamping: no edge at 0 Hz or at Nyquist, Q and shelf slope above 0.
    constexpr double step = 0.001;

    // Positions match the kinds enum from 0 to 6, so int(k) selects the item directly; undef has
    // no item.
    const QJsonArray kind_items{tr("Bessel"), tr("Butterworth"), tr("Chebyshev1"), tr("Chebyshev2"),
                                tr("Elliptic"), tr("Legendre"), tr("RBJ")};
    result[QStringLiteral("20_kind")] = sd::combobox_row(tr("Kind"), int(k), kind_items);

    // Bessel offers lowpass, highpass, bandpass, bandstop and lowshelf; Butterworth adds highshelf
    // and bandshelf; RBJ has Bandpass1 and Bandpass2 instead of Bandpass plus allpass; the other
    // kinds stop at bandstop.
    QJsonArray type_items{sd::item(tr("Lowpass"), lowpass), sd::item(tr("Highpass"), highpass)};
    if (k == rbj) {
        type_items.append(sd::item(tr("Bandpass1"), bandpass1));
        type_items.append(sd::item(tr("Bandpass2"), bandpass2));
    } else {
        type_items.append(sd::item(tr("Bandpass"), bandpass));
    }
    type_items.append(sd::item(tr("Bandstop"), bandstop));
    if (k == bessel || k == butterworth || k == rbj)
        type_items.append(sd::item(tr("Lowshelf"), lowshelf));
    if (k == butterworth || k == rbj) {
        type_items.append(sd::item(tr("Highshelf"), highshelf));
        type_items.append(sd::item(tr("Bandshelf"), bandshelf));
    }
    if (k == rbj)
        type_items.append(sd::item(tr("Allpass"), allpass));
    // The list is filtered, so positions do not match enum values (with RBJ, Bandpass1 is third
    // yet has value 3); each item carries its enum value and the current type goes under data
    // instead of value.
    auto type_row = sd::combobox_row(tr("Type"), QJsonValue(), type_items);
    type_row.remove(QStringLiteral("value"));
    type_row[QStringLiteral("data")] = int(t);
    result[QStringLiteral("21_type")] = type_row;

    result[QStringLiteral("22_order")] = sd::double_row(tr("Order"), order(), 1, iir::limits::max_order, 0);
    // With a rate of 1000 Hz, Nyquist is 500 and the frequency range is 0.001 to 499.999.
    result[QStringLiteral("23_freq")] = sd::double_row(tr("Frequency"), frequency(), step, nyquist - step, 3);
    if (is_band(t)) {
        result[QStringLiteral("24_band")] = sd::double_row(tr("Band"), width(), step, nyquist, 3);
        // Left ends one step below the centre and right starts one step above it, so the edges
        // cannot cross in the table.
        result[QStringLiteral("25_left")] = sd::double_row(tr("Left"), left(), step, frequency() - step, 3);
        result[QStringLiteral("26_right")] = sd::double_row(tr("Right"), right(), frequency() + step, nyquist - step, 3);
    }
    if (is_shelf(t))
        result[QStringLiteral("27_gain")] = sd::double_row(tr("Gain"), gain(), 0, iir::limits::max_gain, 2);
    if (k == elliptic)
        result[QStringLiteral("28_slope")] =
            sd::double_row(tr("Slope"), slope(), iir::limits::min_slope, iir::limits::max_slope, 2);
    else if (k == rbj && (t == lowshelf || t == highshelf))
        result[QStringLiteral("28_slope")] = sd::double_row(tr("Slope"), slope(), iir::limits::min_shelf_slope,
                                                            std::min(100.0, iir::rbj_max_shelf_slope(gain())), 2);
    if (k == chebyshev1 || k == elliptic)
        result[QStringLiteral("29_ripple")] =
            sd::double_row(tr("Ripple"), ripple(), iir::limits::min_ripple, iir::limits::max_ripple, 3);
    if (k == chebyshev2)
        result[QStringLiteral("30_stop")] =
            sd::double_row(tr("Stop"), stop(), iir::limits::min_stop, iir::limits::max_stop, 3);
    // Q is offered only for RBJ lowpass, highpass and allpass.
    if (k == rbj && (t == lowpass || t == highpass || t == allpass))
        result[QStringLiteral("31_q")] = sd::double_row(tr("Q"), q(), iir::limits::min_q, 100, 2);
    return result;
}

void filter_iir::save(QDomElement& element)
{
    // The attribute names are the ones load reads back; frequency is stored as fc.
    analog_data::save(element);
    element.setAttribute(QStringLiteral("kind"), int(kind()));
    element.setAttribute(QStringLiteral("type"), int(type()));
    element.setAttribute(QStringLiteral("order"), order());
    element.setAttribute(QStringLiteral("fc"), frequency());
    element.setAttribute(QStringLiteral("gain"), gain());
    element.setAttribute(QStringLiteral("ripple"), ripple());
    element.setAttribute(QStringLiteral("stop"), stop());
    element.setAttribute(QStringLiteral("q"), q());
    element.setAttribute(QStringLiteral("slope"), slope());
    element.setAttribute(QStringLiteral("width"), width());
}

void filter_iir::load(const QDomElement& element)
{
    analog_data::load(element);
    // A workspace file is outside input: a value that is not a number keeps
    // the default, one out of range is brought into it, both with a log line.
    auto complain = [this](const QString& attribute, const QString& text, const QString& used) {
        logger::warning(log_tag, tr("%1: attribute \"%2\" is \"%3\", %4 used").arg(full_name(), attribute, text, used));
    };
    // An absent attribute gives the fallback silently; only present but unreadable text is logged.
    auto read_int = [&](const QString& attribute, int fallback) {
        if (!element.hasAttribute(attribute))
            return fallback;
        bool ok = false;
        const QString text = element.attribute(attribute);
        const int v = text.toInt(&ok, 10);
        if (ok)
            return v;
        complain(attribute, text, QString::number(fallback));
        return fallback;
    };
    auto read_double = [&](const QString& attribute, double fallback) {
        if (!element.hasAttribute(attribute))
            return fallback;
        bool ok = false;
        const QString text = element.attribute(attribute);
        const double v = text.toDouble(&ok);
        // Infinite values are rejected like unparsable ones.
        if (ok && std::isfinite(v))
            return v;
        complain(attribute, text, QString::number(fallback));
        return fallback;
    };

    const int k = read_int(QStringLiteral("kind"), butterworth);
    const int t = read_int(QStringLiteral("type"), lowpass);
    const int n = read_int(QStringLiteral("order"), 1);
    // valid_kind maps anything out of range to undef, so an explicit undef in the file passes
    // without a warning; kind 9 is logged with 7 used.
    if (valid_kind(k) != k && k != undef)
        complain(QStringLiteral("kind"), QString::number(k), QString::number(undef));
    if (valid_type(t) != t)
        complain(QStringLiteral("type"), QString::number(t), QString::number(lowpass));
    // For example order 0 is logged and 1 is used.
    if (valid_order(n) != n)
        complain(QStringLiteral("order"), QString::number(n), QString::number(valid_order(n)));
    // Stored directly, bypassing the setters, so only the single rebuild below runs and no
    // per-field signals fire.
    _kind.store(valid_kind(k));
    _type.store(valid_type(t));
    _order.store(valid_order(n));
    _frequency.store(read_double(QStringLiteral("fc"), 100.0));
    _gain.store(read_double(QStringLiteral("gain"), 0.0));
    _ripple.store(read_double(QStringLiteral("ripple"), 1.0));
    _stop.store(read_double(QStringLiteral("stop"), 200.0));
    _q.store(read_double(QStringLiteral("q"), 1.0));
    _slope.store(read_double(QStringLiteral("slope"), 1.0));
    _width.store(read_double(QStringLiteral("width"), 10.0));
    // A fresh design object, since kind and type may both have changed.
    rebuild(true);
}

void filter_iir::get_state(QJsonObject& state)
{
    state[QStringLiteral("kind")] = int(kind());
    state[QStringLiteral("type")] = int(type());
    state[QStringLiteral("order")] = order();
    state[QStringLiteral("fc")] = frequency();
    state[QStringLiteral("gain")] = gain();
    state[QStringLiteral("ripple")] = ripple();
    state[QStringLiteral("stop")] = stop();
    state[QStringLiteral("q")] = q();
    state[QStringLiteral("slope")] = slope();
    analog_data::get_state(state);
}

} // namespace varn::math
