#include "math/instant/delta_phase.h"

#include "core/analog_data.h"
#include "core/make_child.h"
#include "math/instant/freq.h"

#include <cmath>
#include <numbers>

namespace varn::math::instant {

namespace {

// The measurement starts only once its partner and meter exist: the second
// channel may deliver while they are being built.
QJsonObject held(QJsonObject config)
{
    config[QStringLiteral("start")] = false;
    return config;
}

} // namespace

delta_phase::delta_phase(analog_data* first, analog_data* second, QJsonObject config)
    : last_front(second, held(config))
    , _partner(make_child<last_front>(first, QJsonObject()))
    , _meter(make_child<instant::freq>(first, QJsonObject()))
{
    if (config.value(QStringLiteral("start")).toBool(true))
        start();
}

delta_phase::~delta_phase()
{
    prepare_deleting();
}

void delta_phase::retune(double f)
{
    set_freq(f);
    _partner->set_freq(f);
}

void delta_phase::set_time(double t)
{
    // The frequency measured so far: resizing the meter's window restarts it.
    const double f = _meter->get_value();
    _meter->set_time(t);
    retune(f);
}

void delta_phase::calculate()
{
    auto src = source();
    if (!src) {
        no_result();
        return;
    }
    last_front::calculate();
    const double f = _meter->get_value();
    const double tuned = _partner->freq();
    // A frequency equal to the tuned one (within what retuning tells apart)
    // is in tune: retuning to it would change nothing and give no phase.
    if (!(f >= tuned - 1e-9 && f <= tuned * 1.2)) {
        retune(f);
        no_result();
        return;
    }
    const quint64 own = front();
    const quint64 other = _partner->front();
    if (own == none || other == none) {
        no_result();
        return;
    }
    // Signed: when the second channel's newest crossing is the more recent
    // one, it leads by a period less the offset.
    const double offset = double(own) - double(other);
    const double periods = f * offset / src->get_rate();
    if (periods > 1.0 || periods < -1.0) {
        no_result();
        return;
    }
    _value = periods < 0.0 ? periods * 360.0 + 360.0 : periods * 360.0;
}

double delta_phase::announced(const QList<double>& kept) const
{
    return average(kept);
}

double delta_phase::average(const QList<double>& kept) const
{
    // Phases are angles: 359° and 1° average to 0°, not 180°.
    constexpr double radians = std::numbers::pi / 180.0;
    double x = 0.0, y = 0.0;
    for (double a : kept) {
        x += std::cos(a * radians);
        y += std::sin(a * radians);
    }
    double mean = std::atan2(y, x) / radians;
    if (mean < 0.0)
        mean += 360.0;
    return mean >= 360.0 ? mean - 360.0 : mean;
}

} // namespace varn::math::instant
