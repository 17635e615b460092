#pragma once

#include <QtCore/QtGlobal>

#include <deque>

namespace varn::math::moving {

// Monotonic queue of (sample index, value) over a sliding window: from front
// to back the values strictly fall (largest first) or strictly rise, so the
// front is the window's extremum. Each sample enters and leaves at most once.
// Values that do not compare (NaN) must be kept out by the caller.
class extremum_queue
{
public:
    explicit extremum_queue(bool largest)
        : _largest(largest)
    {
    }

    void enter(quint64 index, double x)
    {
        while (!_queue.empty() && (_largest ? x >= _queue.back().value : x <= _queue.back().value))
            _queue.pop_back();
        _queue.push_back({index, x});
    }

    // The sample with index `leaving` leaves the window.
    void leave(quint64 leaving)
    {
        if (!_queue.empty() && _queue.front().index <= leaving)
            _queue.pop_front();
    }

    bool empty() const { return _queue.empty(); }
    double front() const { return _queue.front().value; }
    void clear() { _queue.clear(); }

private:
    struct entry
    {
        quint64 index;
        double value;
    };
    std::deque<entry> _queue;
    bool _largest;
};

} // namespace varn::math::moving
