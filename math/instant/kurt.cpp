/*
 * Names the measurement and computes the kurtosis of each completed window from all its samples
 * with mathFunctions::kurt.
 */
#include "math/instant/kurt.h"

#include "math/mathFunctions.h"

namespace varn::math::instant {

kurt::kurt(analog_data* source, QJsonObject config)
    : value(source, config)
{
    if (name().isNull())
        set_name(tr("kurtosis"));
}

kurt::~kurt()
{
    prepare_deleting();
}

void kurt::calculate()
{
    _value = mathFunctions::kurt(window().begin(), window().end());
}

} // namespace varn::math::instant
