/*
 * A measuring indicator whose value is the amplitude from an instant ampl child of the channel.
 * Its annotation adds an rms child's average and a sine RMS computed from the amplitude.
 * make_measurements creates both children, measurements_dropped forgets them, and set_unit pushes
 * the unit to whichever child exists. A unit chosen before or after the channel is set therefore
 * ends up on both children.
 */
#include "gui/vac_indicator.h"

#include "core/analog_data.h"
#include "core/make_child.h"
#include "math/instant/ampl.h"
#include "math/instant/rms.h"
#include "math/mathFunctions.h"

#include <QtCore/QJsonObject>
#include <QtXml/QDomElement>

#include <numbers>

namespace varn::gui {

vac_indicator::vac_indicator(QWidget* parent, varn::analog_data* channel)
    : measuring_indicator(parent)
{
    set_name(QStringLiteral("Vac:"));
    indicator::set_unit(QStringLiteral("V"));
    hide_annotation(false);
    add_ad(channel);
}

vac_indicator::~vac_indicator() = default;

void vac_indicator::make_measurements(varn::analog_data* channel)
{
    const auto u = varn::units(_unit);
    // The amplitude first: it drives the updates.
    _ampl = adopt(varn::make_child<varn::math::instant::ampl>(channel, QJsonObject()));
    _ampl->set_unit(u);
    _rms = adopt(varn::make_child<varn::math::instant::rms>(channel, QJsonObject()));
    _rms->set_unit(u);
}

void vac_indicator::measurements_dropped()
{
    _ampl = nullptr;
    _rms = nullptr;
}

void vac_indicator::set_unit(int u)
{
    // What the unit text says is what is measured.
    u = u != 0 ? 1 : 0;
    if (u == _unit)
        return;
    _unit = u;
    indicator::set_unit(u ? QStringLiteral("dB") : QStringLiteral("V"));
    if (_ampl)
        _ampl->set_unit(varn::units(u));
    if (_rms)
        _rms->set_unit(varn::units(u));
}

void vac_indicator::update_indicator()
{
    const double a = _ampl->get_value();
    set_value(a);
    constexpr double sqrt2 = std::numbers::sqrt2;
    // The RMS of a sine of amplitude a; in dB against 1, while a and the RMS
    // line are against the channel's reference.
    const double r = channel() ? channel()->reference() : 1.0;
    // Linear: a / √2, e.g. a = 1.0 gives 0.70711. In dB the division becomes a subtraction of the
    // dB value computed from r and √2.
    const double s = _unit == 0 ? a / sqrt2 : a - varn::math::mathFunctions::dB(r, sqrt2);
    const QString u = indicator::unit();
    set_annotation(QStringLiteral("rms: ") + QString::number(_rms->avg_value(), 'g', 5) + QLatin1Char(' ') + u +
                   QLatin1Char('\n') + QChar(0x03C3) + QStringLiteral(": ") + QString::number(s, 'g', 5) +
                   QLatin1Char(' ') + u);
}

void vac_indicator::save(QDomElement& element)
{
    measuring_indicator::save(element);
    element.setAttribute(QStringLiteral("unit"), _unit);
}

void vac_indicator::load(const QDomElement& element)
{
    measuring_indicator::load(element);
    bool ok = false;
    // A missing attribute reads as 0 and an unparsable one falls back to 0; both mean linear.
    const int u = element.attribute(QStringLiteral("unit"), QStringLiteral("0")).toInt(&ok);
    set_unit(ok ? u : 0);
}

} // namespace varn::gui
