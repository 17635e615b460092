#pragma once

#include <QtCore/QMetaType>

namespace varn {

// How a measurement or spectrum reports its level: linear, in dB against the
// source channel's reference, or (spectra only) as RMS; measurements treat
// `rms` as linear.
enum class units
{
    unit = 0,
    db = 1,
    rms = 2,
};

} // namespace varn

Q_DECLARE_METATYPE(varn::units)
