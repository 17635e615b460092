#pragma once

#include "math/math_export.h"

#include <cstddef>
#include <vector>

namespace varn::math::moving {

// A multiset of doubles kept in order, with the median at hand: sorted chunks
// of at most a few thousand values, found by their largest values. Inserting,
// erasing and reading the median cost a binary search and a short move, which
// keeps a median over a window of 100,000 values above a million samples a
// second. NaN does not compare, so it is never inserted.
class VARN_MATH_EXPORT sorted_values
{
public:
    void insert(double x);
    // Erases one value equal to x; false when there is none.
    bool erase(double x);
    void clear();
    size_t size() const { return _size; }
    // The middle value, the mean of the two middle values for an even count,
    // 0 when empty.
    double median() const;

private:
    size_t chunk_for(double x) const;

    std::vector<std::vector<double>> _chunks;
    // The largest value of each chunk, for the binary search.
    std::vector<double> _maxima;
    size_t _size = 0;
};

} // namespace varn::math::moving
