#include "gui/osc/ring_series.h"

#include "gui/chart/chart.h"
#include "gui/chart/update_thread.h"

#include "core/analog_data.h"
#include "core/device_lock.h"
#include "core/logger.h"

#include <QtCore/QThread>

#include <algorithm>
#include <cmath>

namespace varn::gui::osc {

namespace {

// floor(rate × time) slots; none for a rate or product that gives no whole
// sample (also a zero, negative or NaN one).
int slot_count(double rate, double time)
{
    const double count = std::floor(rate * time);
    if (!(rate > 0.0) || !(count >= 1.0))
        return 0;
    if (count > double(ring_series::max_slots)) {
        logger::warning(QStringLiteral("osc"),
                        QStringLiteral("a sweep of %1 s at %2 Hz is cut to %3 samples")
                            .arg(time)
                            .arg(rate)
                            .arg(ring_series::max_slots));
        return ring_series::max_slots;
    }
    return int(count);
}

} // namespace

ring_series::ring_series(double time, bool updating, varn::analog_data* ad, ::chart::axis_horz* x_axis,
                         ::chart::axis_vert* y_axis)
    : series(ad, x_axis, y_axis, nullptr)
    , _time(time)
{
    set_updating(updating);
    init();
    if (ad)
        _rate_connection = connect(ad, &varn::analog_data::rate_changed, this, &ring_series::rate_changed);
}

ring_series::~ring_series()
{
    prepare_for_deletion();
    disconnect(_rate_connection);
}

void ring_series::set_time(double time)
{
    if (!(std::abs(time - _time) > 1e-9))
        return;
    _time = time;
    init();
}

void ring_series::data_recieved()
{
}

void ring_series::rate_changed()
{
    init();
}

void ring_series::init()
{
    varn::analog_data* ad = this->ad();
    // The lock first: no delivery can hand the writer a block (and so start
    // it again) between its stop and the new points.
    const varn::device_lock lock(ad);
    updater()->stop();
    const double rate = ad ? ad->get_rate() : 0.0;
    const int n = slot_count(rate, _time);
    _ring.assign(size_t(n), 0.0);
    _partial = {};
    _position = 0;
    _end = -1;
    if (n > 0)
        set_y(_ring.data(), n, 1.0 / rate);
    else
        clear(true);
}

int ring_series::end_index(int position, int n, double prehistory)
{
    if (n <= 0)
        return -1;
    // Halves away from zero: upward for a positive product, downward for a
    // negative one. Reduced modulo n before it becomes an integer.
    const double product = std::round(double(n) * (1.0 - prehistory));
    const long long m = std::isfinite(product) ? static_cast<long long>(std::fmod(product, double(n))) : 0;
    long long end = (m + position) % n;
    if (end < 0)
        end += n;
    return int(end);
}

void ring_series::write_sample(bool& completed, bool completes_only_when_updating)
{
    const int n = int(_ring.size());
    _position = _position + 1 == n ? 0 : _position + 1;
    if (_position != _end)
        return;
    if (is_updating()) {
        publish(_end);
        completed = true;
    } else if (!completes_only_when_updating) {
        completed = true;
    }
    _end = -1;
}

template <class Starts>
bool ring_series::sweep_block(double prehistory, Starts starts)
{
    varn::analog_data* ad = this->ad();
    const int n = int(_ring.size());
    if (!ad || n == 0)
        return false;
    bool completed = false;
    const int count = int(ad->size());
    for (int k = 0; k < count; ++k) {
        const double v = (*ad)[size_t(k)];
        _ring[size_t(_position)] = v;
        // After a reset the previous sample is a zero of the fill.
        if (_end == -1 && starts(k, _ring[size_t(_position == 0 ? n - 1 : _position - 1)], v))
            _end = end_index(_position, n, prehistory);
        write_sample(completed, true);
    }
    if (is_updating() && !completed && _end != -1)
        publish_partial();
    return completed;
}

bool ring_series::update(double threshold, bool front, double prehistory, int& trigger_index)
{
    return sweep_block(prehistory, [&](int k, double prev, double v) {
        const bool fires = front ? (prev < threshold && threshold <= v) : (v <= threshold && threshold < prev);
        if (fires)
            trigger_index = k;
        return fires;
    });
}

void ring_series::update(int trigger_index, double prehistory)
{
    sweep_block(prehistory, [trigger_index](int k, double, double) { return k == trigger_index; });
}

bool ring_series::update_()
{
    varn::analog_data* ad = this->ad();
    const int n = int(_ring.size());
    if (!ad || n == 0)
        return false;
    if (_end == -1)
        _end = _position;
    if (ad->empty())
        return false;
    bool completed = false;
    for (const double v : *ad) {
        _ring[size_t(_position)] = v;
        write_sample(completed, false);
    }
    if (is_updating() && !completed)
        publish(_position);
    return completed;
}

void ring_series::publish(int from)
{
    const size_t p = size_t(from);
    updater()->set_data(_ring.data() + p, _ring.size() - p, _ring.data(), p);
}

void ring_series::publish_partial()
{
    const int n = int(_ring.size());
    const int count = (_position - _end + n) % n;
    _partial.assign(size_t(n), 0.0);
    const int head = std::min(count, n - _end);
    std::copy_n(_ring.begin() + _end, head, _partial.begin());
    std::copy_n(_ring.begin(), count - head, _partial.begin() + head);
    updater()->set_data(_partial);
}

ring_series::sweep_end ring_series::deliver(const QList<gui::chart::series*>& curves, gui::chart::series* trigger,
                                            const triggering& t)
{
    // Every curve of a chart of ring curves is one.
    auto ring = [](gui::chart::series* s) { return static_cast<ring_series*>(s); };
    if (t.on && trigger && curves.contains(trigger)) {
        int trigger_index = -1;
        const bool completed = ring(trigger)->update(t.threshold, t.front, t.prehistory, trigger_index);
        for (gui::chart::series* s : curves)
            if (s != trigger)
                ring(s)->update(trigger_index, t.prehistory);
        return completed ? sweep_end::triggered : sweep_end::none;
    }
    bool completed = false;
    for (gui::chart::series* s : curves)
        completed = ring(s)->update_() || completed;
    return completed ? sweep_end::free_running : sweep_end::none;
}

void ring_series::stop_after_sweep(gui::chart::chart& owner, const QList<gui::chart::series*>& curves)
{
    if (QThread::currentThread() == owner.thread()) {
        owner.set_updating(false);
        return;
    }
    // The chart's switch walks its curve list, which only its own thread may
    // read: the delivering device's curves (in hand, under its lock) stop
    // now, so the picture stays on the completed sweep, and the chart follows
    // on its next turn.
    for (gui::chart::series* s : curves)
        s->set_updating(false);
    QMetaObject::invokeMethod(&owner, [&owner] { owner.set_updating(false); }, Qt::QueuedConnection);
}

gui::chart::series* ring_series::series_at(const gui::chart::chart& owner, const QString& path)
{
    for (int i = 0; i < owner.series_count(); ++i) {
        gui::chart::series* s = owner.series_at(i);
        if (varn::analog_data* ad = s ? s->ad() : nullptr; ad && ad->path() == path)
            return s;
    }
    return nullptr;
}

} // namespace varn::gui::osc
