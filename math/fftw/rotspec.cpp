/*
 * Builds an order spectrum on top of the amplitude spectrum. The configuration gives the rotation
 * frequency and the highest order, and the line spacing in orders is the engine's frequency
 * resolution divided by the rotation frequency. After each amplitude update, cut() trims the
 * result to the lines that reach the highest order.
 */
#include "math/fftw/rotspec.h"

#include "core/logger.h"
#include "core/tolerance.h"

#include <cmath>

namespace varn::math::fftw {

rotspec::rotspec(varn::analog_data* source, QJsonObject config)
    : ausp(source, config)
{
    const double f = config.value(QStringLiteral("harm_freq")).toDouble(10.0);
    if (std::isfinite(f) && f > 0.0)
        _harm_freq.store(f);
    else
        logger::warning(QStringLiteral("math"), QStringLiteral("order spectrum: rotation frequency %1, 10 Hz used").arg(f));
    const int orders = config.value(QStringLiteral("max_order")).toInt(100);
    _max_order.store(orders >= 0 ? size_t(orders) : 0);
    // Both locks are held while the resolution is read and the result is trimmed, the order a
    // delivery holds them in.
    const locked guard(this);
    _order_resolution.store(sngl::resolution() / harm_freq());
    cut();
}

rotspec::~rotspec()
{
    detach();
}

void rotspec::init(const QJsonObject& config)
{
    ausp::init(config);
    // The engine's layout may have changed its resolution, so the spacing in orders is derived
    // again.
    _order_resolution.store(sngl::resolution() / harm_freq());
}

double rotspec::resolution() const
{
    return _order_resolution.load();
}

void rotspec::set_harm_freq(double f)
{
    // A value that does not differ from the current one is ignored, so no signal is sent for no
    // change.
    if (!std::isfinite(f) || f <= 0.0 || !differs(f, harm_freq()))
        return;
    _harm_freq.store(f);
    _order_resolution.store(sngl::resolution() / f);
    Q_EMIT harm_freq_changed();
}

void rotspec::update()
{
    // The whole spectrum of the layout, then the orders shown.
    resize(frame_length() / 2 + 1);
    ausp::update();
    cut();
}

void rotspec::cut()
{
    // Only ever shortens the result. A resolution of 0.5 Hz at harm_freq 10 Hz gives 0.05 orders
    // per line, so max_order 100 keeps round(100 / 0.05) = 2000 lines.
    const double orders = std::round(max_order() / _order_resolution.load());
    if (orders < double(size()))
        resize(orders > 0.0 ? size_t(orders) : 0);
}

} // namespace varn::math::fftw
