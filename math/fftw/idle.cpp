/*
 * Engine that frames its source without computing anything.
 */
#include "math/fftw/idle.h"

namespace varn::math::fftw {

idle::idle(varn::analog_data* source, QJsonObject config)
    : sngl(source, config)
{
}

idle::~idle()
{
    detach();
}

} // namespace varn::math::fftw
