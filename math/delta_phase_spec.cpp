/*
 * Measures the phase difference between two channels at one frequency, using two phase spectra
 * that it creates and deletes. Each spectrum's changed signal reaches calculate, which counts
 * frames per sender. It compares only when both counts and sample totals agree, and then reads the
 * line nearest the frequency. Band, resolution and overlap setters change both spectra together
 * under the second channel's device lock. A spectrum's deleting signal nulls its pointer, after
 * which the setters do nothing.
 */
#include "math/delta_phase_spec.h"

#include "core/analog_data.h"
#include "core/device_lock.h"
#include "core/tolerance.h"
#include "math/spec.h"

#include <cmath>
#include <numbers>

namespace varn::math {

delta_phase_spec::delta_phase_spec(varn::analog_data* first, varn::analog_data* second)
    : _second(second)
{
    {
        const device_lock lock(second);
        _a = new spec(spec::phase, first);
        _b = new spec(spec::phase, second);
        for (auto s : {_a, _b}) {
            connect(s, &spec::changed, this, &delta_phase_spec::calculate);
            connect(s, &spec::deleting, this, &delta_phase_spec::reset_spec);
        }
        // Still under the lock: the spectrum emits on the delivering thread,
        // and a connection made meanwhile would change the sender's
        // connection list under that emission.
        connect(_a, &spec::resolution_changed, this, &delta_phase_spec::resolution_changed);
        connect(_a, &spec::overlap_changed, this, &delta_phase_spec::overlap_changed);
        connect(_a, &spec::progress, this, &delta_phase_spec::progress);
    }
}

delta_phase_spec::~delta_phase_spec()
{
    // A spectrum that has already gone was nulled by reset_spec, so only live ones are
    // disconnected and deleted.
    for (auto s : {_a, _b})
        if (s) {
            disconnect(s, nullptr, this, nullptr);
            delete s;
        }
}

void delta_phase_spec::set_band(double f)
{
    const device_lock lock(_second);
    _a->set_frequency(f);
    _b->set_frequency(f);
}

void delta_phase_spec::set_frequency(double f)
{
    // Accepts only a new frequency strictly inside the current band. With a 1000 Hz band, 0 and
    // 1000 are refused and 250 is taken.
    if (!both() || !(differs(f, _frequency) && f > 0.0 && f < _a->frequency()))
        return;
    _frequency = f;
    // With no maximum set, the band follows at twice the frequency, so 250 Hz gives a 500 Hz band.
    if (_max_frequency == 0.0)
        set_band(2.0 * f);
    Q_EMIT frequency_changed();
}

void delta_phase_spec::set_max_frequency(double f)
{
    if (!both() || !(differs(f, _max_frequency) && f >= 0.0))
        return;
    _max_frequency = f;
    // Zero puts the band back at twice the measuring frequency.
    set_band(f == 0.0 ? 2.0 * _frequency : f);
    Q_EMIT acq_time_changed();
}

double delta_phase_spec::resolution() const
{
    return _a ? _a->resolution() : 0.0;
}

void delta_phase_spec::set_resolution(double r)
{
    if (!both())
        return;
    {
        const device_lock lock(_second);
        _a->set_resolution(r);
        _b->set_resolution(r);
    }
    Q_EMIT acq_time_changed();
}

int delta_phase_spec::overlap() const
{
    return _a ? _a->overlap() : 0;
}

void delta_phase_spec::set_overlap(int n)
{
    if (!both())
        return;
    {
        const device_lock lock(_second);
        _a->set_overlap(n);
        _b->set_overlap(n);
    }
    Q_EMIT acq_time_changed();
}

double delta_phase_spec::acq_time() const
{
    return _a ? _a->acq_time() : 0.0;
}

void delta_phase_spec::calculate()
{
    const QObject* from = sender();
    if (from && from == _a)
        ++_count_a;
    else if (from && from == _b)
        ++_count_b;
    if (!both() || _count_a != _count_b || _a->samples() != _b->samples())
        return;
    const device_lock lock(_second);
    if (_frequency == 0.0)
        return;
    const auto k = size_t(std::lround(_frequency / _a->resolution()));
    if (k < _a->size() && k < _b->size()) {
        // Converts radians to degrees and then lifts negatives by 360, so a difference of −π/2
        // becomes −90 and is stored as 270.
        _value = ((*_b)[k] - (*_a)[k]) * 180.0 / std::numbers::pi;
        if (_value < 0.0)
            _value += 360.0;
    }
}

// Reached through a spectrum's deleting signal. Dropping the pointer makes both() false, so no
// later call touches that spectrum.
void delta_phase_spec::reset_spec()
{
    const QObject* from = sender();
    if (from == _a)
        _a = nullptr;
    else if (from == _b)
        _b = nullptr;
}

} // namespace varn::math
