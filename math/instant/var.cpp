/*
 * Instant-value channel that sets each window's result to its sample variance from
 * mathFunctions::var, named "var" unless the config already gives a name.
 */
#include "math/instant/var.h"

#include "math/mathFunctions.h"

namespace varn::math::instant {

var::var(analog_data* source, QJsonObject config)
    : value(source, config)
{
    if (name().isNull())
        set_name(tr("var"));
}

var::~var()
{
    prepare_deleting();
}

void var::calculate()
{
    _value = mathFunctions::var(window().begin(), window().end());
}

} // namespace varn::math::instant
