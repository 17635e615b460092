/*
 * Sets each window's value to the arithmetic mean of its samples, naming the channel "mean" when
 * no name is set.
 */
#include "math/instant/avg.h"

#include "math/mathFunctions.h"

namespace varn::math::instant {

avg::avg(analog_data* source, QJsonObject config)
    : value(source, config)
{
    if (name().isNull())
        set_name(tr("mean"));
}

avg::~avg()
{
    prepare_deleting();
}

void avg::calculate()
{
    _value = mathFunctions::mean(window().begin(), window().end());
}

} // namespace varn::math::instant
