/*
 * Derives a sliding frequency from rising crossings of a level, built on offset's maximum and
 * minimum queues. add_value lets offset take the sample first, so an automatic level (the window's
 * mid-range) already includes it, then records the index of a crossing; remove_value drops that
 * index when its sample leaves. The level is an atomic in which +infinity means automatic.
 */
#include "math/moving/freq.h"

#include "core/logger.h"
#include "core/settings_description.h"
#include "core/tolerance.h"

#include <cmath>
#include <limits>

namespace varn::math::moving {

namespace {

constexpr double automatic_level = std::numeric_limits<double>::infinity();

} // namespace

freq::freq(analog_data* source, bool hidden)
    : offset(source, hidden)
    , _dc(automatic_level)
{
    set_name(tr("frequency"));
}

freq::~freq()
{
    prepare_deleting();
}

bool freq::automatic() const
{
    return _dc.load() == automatic_level;
}

void freq::set_dc(double value)
{
    // Also refuses a NaN; infinity against infinity is no change either.
    if (!differs(value, _dc.load()))
        return;
    _dc = value;
    Q_EMIT dc_changed();
}

void freq::add_value(double x)
{
    offset::add_value(x);
    // The first sample since a reset has no predecessor, so it cannot complete a crossing.
    if (_counter > 0) {
        double level = _dc.load();
        if (level == automatic_level)
            level = offset::get_value();
        // Rising crossing only: with level 0, −1 then 2 records the current index, 0 then 1 does
        // too, 1 then 0 does not.
        if (_previous <= level && x > level)
            _crossings.push_back(_counter);
    }
    ++_counter;
    _previous = x;
}

void freq::remove_value(double x)
{
    offset::remove_value(x);
    const quint64 w = quint64(values_size());
    // _counter is the next sample's index, so with window length w the leaving sample is _counter
    // − w; only the oldest crossing can match it.
    if (_counter >= w && !_crossings.empty() && _crossings.front() == _counter - w)
        _crossings.pop_front();
}

double freq::get_value() const
{
    if (_crossings.size() < 2)
        return 0.0;
    // Example: crossings at 10, 30 and 50 at rate 1000 give 2 × 1000 / 40 = 50 Hz.
    const double span = double(_crossings.back() - _crossings.front());
    return double(_crossings.size() - 1) * get_rate() / span;
}

void freq::reset_time()
{
    offset::reset_time();
    _counter = 0;
    _crossings.clear();
}

QJsonObject freq::settings() const
{
    namespace sd = settings_description;
    auto result = offset::settings();
    const bool fixed = !automatic();
    result[QStringLiteral("30_dc_type")] =
        sd::combobox_row(tr("DC type"), fixed ? 1 : 0, QJsonArray{tr("Offset"), tr("Value")});
    if (fixed)
        result[QStringLiteral("31_dc")] = sd::double_row(tr("DC"), dc(), -1000000.0, 1000000.0, 3);
    return result;
}

bool freq::set_parameter(const QString& name, const QVariant& value)
{
    if (offset::set_parameter(name, value))
        return true;
    bool ok = false;
    if (name == QLatin1String("dc_type")) {
        const int type = value.toInt(&ok);
        // Any nonzero type means a fixed level starting at 0; type 0 restores automatic. An
        // unreadable value is ignored, yet the name counts as handled.
        if (ok)
            set_dc(type != 0 ? 0.0 : automatic_level);
        return true;
    }
    if (name == QLatin1String("dc")) {
        const double level = value.toDouble(&ok);
        if (ok)
            set_dc(level);
        return true;
    }
    return false;
}

void freq::save(QDomElement& element)
{
    offset::save(element);
    element.setAttribute(QStringLiteral("dc"), dc());
}

void freq::load(const QDomElement& element)
{
    offset::load(element);
    double level = automatic_level;
    // A missing attribute means automatic; unreadable or NaN text is logged and also falls back to
    // automatic.
    if (element.hasAttribute(QStringLiteral("dc"))) {
        const QString text = element.attribute(QStringLiteral("dc"));
        bool ok = false;
        const double v = text.toDouble(&ok);
        if (ok && !std::isnan(v))
            level = v;
        else
            logger::warning(QStringLiteral("math"),
                            QStringLiteral("%1: level \"%2\" is not a number, automatic level used").arg(full_name(), text));
    }
    set_dc(level);
}

} // namespace varn::math::moving
