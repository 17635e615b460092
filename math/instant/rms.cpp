/*
 * Computes the root mean square of each completed window and passes it through level, which turns
 * it into dB against the source's reference when the unit asks for that.
 */
#include "math/instant/rms.h"

#include "math/mathFunctions.h"

namespace varn::math::instant {

rms::rms(analog_data* source, QJsonObject config)
    : unit_value(source, config)
{
    if (name().isNull())
        set_name(tr("rms"));
}

rms::~rms()
{
    prepare_deleting();
}

void rms::calculate()
{
    _value = level(mathFunctions::rms(window().begin(), window().end()));
}

} // namespace varn::math::instant
