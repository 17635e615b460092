#pragma once

#include "math/math_export.h"

#include <QtCore/QObject>

#include <vector>

namespace varn::math {

// Measures over a range of spectrum lines.
class VARN_MATH_EXPORT spec_meas
{
    Q_GADGET

public:
    // Scoped: the measures themselves carry the same names.
    enum class types
    {
        rms = 0,
        max = 1,
        freq_max = 2,
    };
    Q_ENUM(types)

    using iterator = std::vector<double>::const_iterator;

    static double rms(iterator first, iterator last);
    static double max(iterator first, iterator last);
    // Frequency of the largest line (the first of equal ones): its index
    // in the range times the resolution; 0 for an empty range.
    static double freq_max(iterator first, iterator last, double resolution);
};

} // namespace varn::math
