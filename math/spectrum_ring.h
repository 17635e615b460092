#pragma once

#include <algorithm>
#include <vector>

namespace varn::math {

// The last `average` spectra of a spectrum object, one slot each, and where
// the next one goes. Without averaging (one slot) a frame is written straight
// into the result.
template <class T>
class spectrum_ring
{
public:
    void build(int average, size_t lines)
    {
        // A single slot is the result itself and needs no storage.
        _slots.assign(size_t(std::max(average, 1)), std::vector<T>());
        if (_slots.size() > 1)
            for (auto& s : _slots)
                s.assign(lines, T());
        _index = 0;
        _full = false;
    }
    void release()
    {
        std::vector<std::vector<T>>().swap(_slots);
        _index = 0;
        _full = false;
    }
    bool empty() const { return _slots.empty(); }
    bool full() const { return _full; }
    size_t slot_count() const { return _slots.size(); }
    // Slots that hold a spectrum once the current one is written.
    size_t filled() const { return _full ? _slots.size() : _index + 1; }
    const std::vector<T>& operator[](size_t j) const { return _slots[j]; }
    std::vector<T>& output(std::vector<T>& result) { return _slots.size() > 1 ? _slots[_index] : result; }

    // Moves on to the next slot; the percent of the ring filled by the
    // spectrum just written.
    double advance()
    {
        ++_index;
        const double acquired = double(_index) * 100.0 / double(_slots.size());
        if (_index == _slots.size()) {
            _index = 0;
            _full = true;
        }
        return acquired;
    }

private:
    std::vector<std::vector<T>> _slots;
    size_t _index = 0;
    bool _full = false;
};

// Mean of the slots written so far, each term divided before it is added.
template <class T>
void running_mean(const spectrum_ring<T>& ring, std::vector<T>& result)
{
    const size_t n = ring.filled();
    if (ring.slot_count() < 2)
        return;
    for (size_t k = 0; k < result.size(); ++k) {
        T sum{};
        for (size_t j = 0; j < n; ++j)
            sum += ring[j][k] / double(n);
        result[k] = sum;
    }
}

// Mean of all slots, summed then divided; the result stays as it is until the
// ring has been filled once.
template <class T>
void full_ring_mean(const spectrum_ring<T>& ring, std::vector<T>& result)
{
    if (!ring.full() || ring.slot_count() < 2)
        return;
    const size_t n = ring.slot_count();
    for (size_t k = 0; k < result.size(); ++k) {
        T sum{};
        for (size_t j = 0; j < n; ++j)
            sum += ring[j][k];
        result[k] = sum / double(n);
    }
}

} // namespace varn::math
