/*
 * Pairs the frames of two single-channel engines on one device and hands each matched pair to the
 * kind's update(). The constructors configure or create the engines, connect their signals
 * directly and watch the device. fft_changed notes each new frame index, and take_frame queues the
 * frame per side until the other engine reaches the same index. At that index update() runs and
 * changed/finished are emitted. Reconfiguration goes through the device lock and ends in init(),
 * which resizes the result and forgets waiting frames.
 */
#include "math/fftw/dbl.h"

#include "core/analog_data.h"
#include "core/device.h"
#include "core/logger.h"
#include "core/device_lock.h"
#include "math/fftw/sngl.h"

#include <iterator>

namespace varn::math::fftw {

namespace {

// Frames kept for an engine that runs ahead of the other, in values: far
// more than any block yields when both engines see the same blocks, a bound
// when they do not (an engine restarted alone, sources of different rates).
constexpr size_t pending_values = size_t(1) << 24;

QString name_of(const analog_data* channel)
{
    return channel ? channel->full_name() : QStringLiteral("(none)");
}

} // namespace

bool dbl::same_device(const analog_data* a, const analog_data* b)
{
    // Two channels without a root are never taken as one device.
    return a && b && a->root() && a->root() == b->root();
}

dbl::dbl(analog_data* source0, analog_data* source1, QJsonObject config, sngl* engine0, sngl* engine1)
{
    // On refusal the given engines are deleted and _fft stays null, so every operation that
    // returns early on a null engine leaves the object inert.
    if (!same_device(source0, source1)) {
        logger::warning(QStringLiteral("math"),
                        QStringLiteral("Two-channel FFT: %1 and %2 are not channels of one device, nothing is computed")
                            .arg(name_of(source0), name_of(source1)));
        delete engine0;
        delete engine1;
        return;
    }
    auto d = source0->root();
    _device.store(d);
    // Held to the end of construction, so the device cannot deliver to engines that are half
    // configured or not yet connected.
    const device_lock lock(common_device());
    analog_data* sources[]{source0, source1};
    sngl* engines[]{engine0, engine1};
    for (int side = 0; side < 2; ++side) {
        if (engines[side])
            engines[side]->init(config);
        else
            engines[side] = new sngl(sources[side], config);
        _fft[side].store(engines[side]);
    }
    // avg is always read from engine 0; engine 1 gets the same config.
    _avg.store(engines[0]->avg());
    // During dbl's construction this resolves to dbl::init, not to a kind's override, since the
    // kind does not exist yet.
    init();
    connect_engines();
    watch(d);
}

// Dereferences both engines, so both must be non-null; no device is known, so nothing is locked or
// watched.
dbl::dbl(sngl* engine0, sngl* engine1, QJsonObject config)
{
    _fft[0].store(engine0);
    _fft[1].store(engine1);
    engine0->init(config);
    engine1->init(config);
    _avg.store(engine0->avg());
    init();
    connect_engines();
}

dbl::~dbl()
{
    // A no-op for kinds that already detached. With the engines disconnected, deleting them below
    // does not reach fft_deleted.
    detach();
    delete _fft[0].exchange(nullptr);
    delete _fft[1].exchange(nullptr);
    delete _orphan;
    Q_EMIT deleting();
}

void dbl::detach()
{
    // Makes detach idempotent: the kind's destructor and this base destructor both call it.
    if (_detached)
        return;
    const device_lock lock(common_device());
    _detached = true;
    disconnect_engines();
    if (auto d = _device.load())
        disconnect(d, nullptr, this, nullptr);
}

void dbl::connect_engines()
{
    for (int side = 0; side < 2; ++side) {
        auto e = _fft[side].load();
        // The lambda carries the side, so one slot serves both engines.
        connect(e, &sngl::changed, this, [this, side] { fft_changed(side); }, Qt::DirectConnection);
        connect(e, &sngl::progress_changed, this, &dbl::fft_progress_changed, Qt::DirectConnection);
        connect(e, &sngl::inited, this, &dbl::fft_inited, Qt::DirectConnection);
        // Direct: an engine deleted on another thread must not stay known
        // until an event loop gets round to it.
        connect(e, &sngl::deleting, this, [this, side] { fft_deleted(side); }, Qt::DirectConnection);
        // Unlike the others, this one uses the default connection type.
        connect(e, &sngl::source_changed, this, &dbl::source_changed);
    }
}

void dbl::disconnect_engines()
{
    for (auto& e : _fft)
        if (auto p = e.load())
            disconnect(p, nullptr, this, nullptr);
}

// UniqueConnection lets set_source call this again for the same device without doubling the
// deleting slot.
void dbl::watch(device* d)
{
    // Direct for the same reason as the engines' deleting.
    connect(d, &data_model_node::deleting, this, &dbl::device_deleted,
            Qt::ConnectionType(Qt::DirectConnection | Qt::UniqueConnection));
}

void dbl::set_source_0(analog_data* source, const QJsonObject& config)
{
    set_source(0, source, config);
}

void dbl::set_source_1(analog_data* source, const QJsonObject& config)
{
    set_source(1, source, config);
}

void dbl::set_source(int side, analog_data* source, const QJsonObject& config)
{
    auto mine = _fft[side].load();
    auto other = _fft[1 - side].load();
    // A missing engine or a detached object makes source changes no-ops.
    if (!mine || !other || _detached)
        return;
    // A null source drops the device and leaves both engines without a source.
    if (!source) {
        if (auto d = _device.exchange(nullptr))
            disconnect(d, nullptr, this, nullptr);
        mine->set_source(nullptr, config);
        other->set_source(nullptr, config);
        return;
    }
    auto d = source->root();
    if (auto old = _device.load(); old && old != d)
        disconnect(old, nullptr, this, nullptr);
    _device.store(d);
    {
        // This is the lock of the new device, stored just above.
        const device_lock lock(common_device());
        mine->set_source(source, config);
        // The other engine follows onto this channel unless it is on the
        // device already: both must be fed by one delivery.
        auto s = other->source();
        if (s && s->root() == d)
            other->init(config);
        else
            other->set_source(source, config);
        _avg.store(mine->avg());
        // Virtual here, so the kind resets its own state (cross clears its averaged lines).
        init();
    }
    if (d)
        watch(d);
}

analog_data* dbl::source_0() const
{
    auto e = fft0();
    return e ? e->source() : nullptr;
}

analog_data* dbl::source_1() const
{
    auto e = fft1();
    return e ? e->source() : nullptr;
}

QObject* dbl::fft0_object() const
{
    return fft0();
}

QObject* dbl::fft1_object() const
{
    return fft1();
}

double dbl::resolution() const
{
    auto e = fft0();
    return e ? e->resolution() : 0.0;
}

QJsonObject dbl::config()
{
    auto e = fft0();
    return e ? e->config() : QJsonObject();
}

QJsonArray dbl::parameter_keys()
{
    auto e = fft0();
    return e ? e->parameter_keys() : QJsonArray();
}

QJsonObject dbl::parameter(const QString& key)
{
    auto e = fft0();
    return e ? e->parameter(key) : QJsonObject();
}

bool dbl::set_parameter(const QString& key, const QVariant& value)
{
    auto e0 = fft0();
    auto e1 = fft1();
    if (!e0 || !e1)
        return false;
    const device_lock lock(common_device());
    // Engine 0 decides whether the key is accepted. Engine 1's answer is ignored.
    if (!e0->set_parameter(key, value))
        return false;
    e1->set_parameter(key, value);
    _avg.store(e0->avg());
    init();
    Q_EMIT changed();
    return true;
}

void dbl::init(const QJsonObject& config)
{
    auto e0 = fft0();
    auto e1 = fft1();
    if (!e0 || !e1)
        return;
    const device_lock lock(common_device());
    e0->init(config);
    e1->init(config);
    _avg.store(e0->avg());
    init();
    Q_EMIT changed();
}

void dbl::init()
{
    // Sized to engine 0's samples() and zeroed. Kinds may resize it again in update().
    if (auto e = fft0())
        assign(e->samples(), 0.0);
    // Restarts the count so inited is emitted once both engines have reported again.
    _inited_count = 0;
    forget_frames();
}

void dbl::forget_frames()
{
    for (int side = 0; side < 2; ++side) {
        _pending[side].clear();
        auto e = _fft[side].load();
        // The engine's current count becomes the baseline, so only frames made after the reset are
        // paired.
        _last_index[side] = e ? e->frame_count() : 0;
    }
}

double dbl::acq_time() const
{
    auto e = fft0();
    return e ? e->acq_time() : 0.0;
}

double dbl::frequency() const
{
    auto e = fft0();
    return e ? e->frequency() : 0.0;
}

size_t dbl::samples() const
{
    auto e = fft0();
    return e ? e->samples() : 0;
}

double dbl::progress() const
{
    auto e = fft0();
    return e ? e->progress() : 0.0;
}

QJsonArray dbl::data() const
{
    // Copies under the lock so a delivery cannot change the vector midway.
    const device_lock lock(common_device());
    QJsonArray result;
    for (double v : static_cast<const std::vector<double>&>(*this))
        result.append(v);
    return result;
}

template <class F>
void dbl::restart(F action)
{
    auto e0 = fft0();
    auto e1 = fft1();
    if (!e0 || !e1)
        return;
    const device_lock lock(common_device());
    action(e0);
    action(e1);
    // The pairing restarts after both engines have restarted, so frames of the old run are never
    // matched with new ones.
    init();
}

void dbl::start()
{
    restart([](sngl* e) { e->start(); });
}

void dbl::start(double delay)
{
    restart([delay](sngl* e) { e->start(delay); });
}

void dbl::stop()
{
    // Stops without the lock and without init(); waiting frames stay queued.
    for (auto& e : _fft)
        if (auto p = e.load())
            p->stop();
}

// For example, with the last index 7 and a restarted engine reporting 2, forget_frames sets the
// last index to 2. This frame is then dropped as not new, and frame 3 is the first one taken.
void dbl::fft_changed(int side)
{
    auto e = _fft[side].load();
    if (!e || _detached)
        return;
    const size_t index = e->frame_count();
    // A layout or a restart of the engine: whatever waits is of another
    // time.
    if (index < _last_index[side])
        forget_frames();
    // No new frame: the engine's layout, or its result recomputed.
    if (index == 0 || index == _last_index[side])
        return;
    _last_index[side] = index;
    take_frame(side, index);
}

void dbl::take_frame(int side, size_t index)
{
    auto e = _fft[side].load();
    frame f;
    f.index = index;
    // Copies only what the kind's update() reads, which keeps the queues small.
    const int parts = frame_parts();
    if (parts & result_part)
        f.result.assign(e->begin(), e->end());
    if (parts & spectrum_part)
        e->get_data(std::back_inserter(f.spectrum));
    if (parts & samples_part)
        e->get_buffer(std::back_inserter(f.samples));

    auto& others = _pending[1 - side];
    // Frames of the other engine that this one has passed never find a
    // partner.
    while (!others.empty() && others.front().index < index)
        others.pop_front();
    if (others.empty() || others.front().index != index) {
        // A complex value counts as two doubles, and the 1 keeps an empty frame from counting as
        // nothing. The queue is trimmed oldest first until it fits pending_values, but its newest
        // frame always stays.
        const size_t values = f.result.size() + 2 * f.spectrum.size() + f.samples.size() + 1;
        auto& mine = _pending[side];
        mine.push_back(std::move(f));
        while (mine.size() > 1 && mine.size() * values > pending_values)
            mine.pop_front();
        return;
    }
    // update() reads these through paired(). The partner leaves the other queue.
    _paired[side] = std::move(f);
    _paired[1 - side] = std::move(others.front());
    others.pop_front();
    update();
    Q_EMIT changed();
    // finished fires on every avg-th index: with avg 4 on indices 4, 8, 12, and with avg 0 or no
    // engine 0 on every pair.
    const size_t a = size_t(fft0() ? fft0()->avg() : 1);
    if (a == 0 || index % a == 0)
        Q_EMIT finished();
}

void dbl::fft_progress_changed()
{
    // One emission per two engine reports, that is, roughly once per pair of progress updates.
    if (++_progress_count % 2 == 0)
        Q_EMIT progress_changed();
}

void dbl::fft_inited()
{
    // Emitted on every second engine inited, counted from the last init().
    if (++_inited_count % 2 == 0)
        Q_EMIT inited();
}

// An engine deleted elsewhere ends the pairing. The survivor moves to _orphan so the destructor
// still deletes it, and with both slots null every operation becomes a no-op.
void dbl::fft_deleted(int side)
{
    const device_lock lock(common_device());
    disconnect_engines();
    _fft[side].store(nullptr);
    // The survivor is still ours, but no longer part of a pair.
    if (auto other = _fft[1 - side].exchange(nullptr))
        _orphan = other;
}

// The engines stay but lose their source; the object keeps working once set_source gives it a new
// device.
void dbl::device_deleted()
{
    if (auto d = _device.exchange(nullptr))
        disconnect(d, nullptr, this, nullptr);
    for (auto& e : _fft)
        if (auto p = e.load())
            p->set_source(nullptr, {});
}

} // namespace varn::math::fftw

#include "moc_dbl.cpp"
