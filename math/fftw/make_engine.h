#pragma once

#include "core/analog_data.h"
#include "core/make_child.h"
#include "math/fftw/dbl.h"

#include <QtCore/QJsonObject>

namespace varn::math::fftw {

// An engine of class E for a two-channel kind, built under the device lock
// (the device may be delivering); none when the two sources are not on one
// device, where the kind computes nothing.
template <class E>
E* make_engine(varn::analog_data* source, varn::analog_data* other)
{
    return dbl::same_device(source, other) ? make_child<E>(source, QJsonObject()) : nullptr;
}

} // namespace varn::math::fftw
