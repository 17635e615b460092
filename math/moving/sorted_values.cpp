/*
 * Keeps a sorted multiset as sorted chunks plus a parallel list of their largest values. chunk_for
 * binary-searches those maxima, insert and erase then binary-search one chunk, a full chunk is
 * split in half, a small one is folded into its successor, and median walks chunk sizes to the
 * middle.
 */
#include "math/moving/sorted_values.h"

#include <algorithm>
#include <cmath>

namespace varn::math::moving {

namespace {

// Long enough that a window of 10^5 values has about a hundred chunks, short
// enough that moving half a chunk stays cheap.
constexpr size_t chunk_capacity = 2048;

} // namespace

size_t sorted_values::chunk_for(double x) const
{
    // First chunk whose largest value is at least x, or the chunk count when x exceeds them all;
    // since chunks are in order, any copy of x lies in this chunk.
    return size_t(std::lower_bound(_maxima.begin(), _maxima.end(), x) - _maxima.begin());
}

void sorted_values::insert(double x)
{
    if (std::isnan(x))
        return;
    if (_chunks.empty()) {
        _chunks.emplace_back().reserve(chunk_capacity);
        _maxima.push_back(x);
    }
    // A value above every maximum goes to the last chunk; the new first chunk's placeholder
    // maximum is overwritten just below.
    const size_t k = std::min(chunk_for(x), _chunks.size() - 1);
    auto& chunk = _chunks[k];
    chunk.insert(std::upper_bound(chunk.begin(), chunk.end(), x), x);
    _maxima[k] = chunk.back();
    ++_size;
    if (chunk.size() < chunk_capacity)
        return;
    std::vector<double> upper;
    upper.reserve(chunk_capacity);
    // Example: a chunk reaching 2048 keeps its lower 1024 values, and the upper 1024 form a new
    // chunk after it.
    upper.assign(chunk.begin() + chunk_capacity / 2, chunk.end());
    chunk.resize(chunk_capacity / 2);
    _maxima[k] = chunk.back();
    _maxima.insert(_maxima.begin() + std::ptrdiff_t(k + 1), upper.back());
    _chunks.insert(_chunks.begin() + std::ptrdiff_t(k + 1), std::move(upper));
}

bool sorted_values::erase(double x)
{
    const size_t k = chunk_for(x);
    if (k == _chunks.size())
        return false;
    auto& chunk = _chunks[k];
    const auto it = std::lower_bound(chunk.begin(), chunk.end(), x);
    if (it == chunk.end() || !(*it == x))
        return false;
    chunk.erase(it);
    --_size;
    if (chunk.empty()) {
        _chunks.erase(_chunks.begin() + std::ptrdiff_t(k));
        _maxima.erase(_maxima.begin() + std::ptrdiff_t(k));
        return true;
    }
    _maxima[k] = chunk.back();
    // Fold a chunk that has run low into its successor, so that the chunks
    // stay few whatever the order of the values.
    if (chunk.size() < chunk_capacity / 8 && k + 1 < _chunks.size()
        && chunk.size() + _chunks[k + 1].size() < chunk_capacity / 2) {
        auto& next = _chunks[k + 1];
        next.insert(next.begin(), chunk.begin(), chunk.end());
        _chunks.erase(_chunks.begin() + std::ptrdiff_t(k));
        _maxima.erase(_maxima.begin() + std::ptrdiff_t(k));
    }
    return true;
}

void sorted_values::clear()
{
    _chunks.clear();
    _maxima.clear();
    _size = 0;
}

double sorted_values::median() const
{
    if (_size == 0)
        return 0.0;
    // Example: 6 values give i = 2 and the mean of positions 2 and 3; no chunk is ever left empty,
    // so the walk stops.
    size_t i = (_size - 1) / 2;
    size_t k = 0;
    while (i >= _chunks[k].size())
        i -= _chunks[k++].size();
    const double a = _chunks[k][i];
    if (_size % 2 == 1)
        return a;
    const double b = i + 1 < _chunks[k].size() ? _chunks[k][i + 1] : _chunks[k + 1][0];
    return (a + b) / 2.0;
}

} // namespace varn::math::moving
