#pragma once

#include "core/analog_data.h"
#include "core/device_lock.h"
#include "math/spectrum_ring.h"

#include <QtCore/QObject>

#include <atomic>
#include <vector>

namespace varn::math {

// Base of the older spectrum objects: the result, one T per line, the ring
// of the last `average` spectra, and the sequence every frame of the
// object's producer runs through (update_frame). The object's QObject side
// announces what the sequence reports through the two announce hooks.
template <class T>
class spectrum_object : public std::vector<T>
{
public:
    virtual ~spectrum_object() = default;

protected:
    spectrum_object(varn::analog_data* source, int average)
        : _source(source)
        , _average(average)
    {
    }

    // One frame of the producer (`producer`: the object that sent it). Unless
    // stopped, under the channel lock: nothing more without a ring or while
    // the frame is not ready; else before_updating(), calculate() into the
    // current slot, form_average(), the ring moved on and its filling
    // announced, after_updating(). The new result is announced once the lock
    // is gone.
    void update_frame(const QObject* producer = nullptr)
    {
        if (!_enabled.load())
            return;
        {
            const device_lock lock(_source);
            if (_ring.empty() || !frame_ready(producer))
                return;
            before_updating();
            _out = &_ring.output(*this);
            calculate();
            form_average();
            const double percent = _ring.advance();
            _acquired.store(percent);
            announce_acquired(percent);
            after_updating();
        }
        announce_changed();
    }

    // The steps of update_frame(), in its order; all but the last run with
    // the channel lock held.
    virtual bool frame_ready(const QObject* producer) { return true; }
    virtual void before_updating() {}
    // Writes the frame's spectrum to *_out.
    virtual void calculate() = 0;
    // Forms the result from the slots written so far.
    virtual void form_average() = 0;
    virtual void announce_acquired(double percent) {}
    virtual void after_updating() {}
    virtual void announce_changed() = 0;

    // A ring of `average` spectra and a result of `lines` values, all zero;
    // with the channel lock held.
    void rebuild(size_t lines)
    {
        _ring.build(_average.load(), lines);
        this->assign(lines, T());
        _out = &_ring.output(*this);
    }
    void release()
    {
        _ring.release();
        _out = nullptr;
        std::vector<T>().swap(*this);
    }

    int average_count() const { return _average.load(); }
    // Takes n spectra to average: false when n is the current count or
    // below 1.
    bool accept_average(int n)
    {
        if (n == _average.load() || n < 1)
            return false;
        const device_lock lock(_source);
        _average.store(n);
        return true;
    }
    double acquired_percent() const { return _acquired.load(); }
    void stop() { _enabled.store(false); }

    varn::analog_data* const _source;
    spectrum_ring<T> _ring;
    std::vector<T>* _out = nullptr;

private:
    std::atomic<bool> _enabled{true};
    std::atomic<int> _average;
    std::atomic<double> _acquired{0.0};
};

} // namespace varn::math
