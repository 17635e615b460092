/*
 * Backs the connection classes with the process-wide sim_world. Construction, address change,
 * start, stop and deletion are logged as events, and start copies the configured cluster into the
 * connection's private simulation. Announcements are applied to the shared state object on every 5
 * ms timer tick and at the start of each read and apply_controls call; they are the start-up set
 * and any queued by tests. read returns either values handed out by a test or frames computed from
 * steady-clock time at the announced rate, numbered on through next_frame. apply_controls moves
 * each raised host setting into sim_world's control record.
 */
#include "ADC/ADC.h"

#include "ADC/clusterStateStructure.h"
#include "ADC/sim_world.h"

#include <QtCore/QThread>
#include <QtCore/QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace ADC {

using WRAPPERS::VARN::data::clusterStateStructure;
using WRAPPERS::VARN::data::port_mode;
using clock = std::chrono::steady_clock;

// The simulated cluster as this connection sees it. Touched only on the
// connection's own thread.
struct ADC::simulation
{
    // Borrowed, not owned; null means one unit, so units() answers 1, otherwise the list's size.
    const QList<QString>* addresses = nullptr;
    // Shared with the host; take_announcements writes its fields and raises its flags, so it must
    // be non-null and outlive every turn of the timer.
    clusterStateStructure* state = nullptr;
    QTimer* timer = nullptr;
    // Set by each start and cleared by the first take_announcements after it, so the start-up set
    // is announced once per start.
    bool announce_start = false;
    // Copied from sim_world at start; later sim_adc_set_cluster calls reach this connection only
    // at its next start.
    sim_adc_cluster cluster;
    int inputs_per_unit = 0;
    bool has_pulse = false;
    // Cluster-wide channel count, units() × (inputs_per_unit + 1 with a pulse input); read
    // produces nothing while it is 0.
    int channels = 0;
    int rate = 0;
    // Last announced state; read streams only while it is 2, and stop sets it back to 0.
    int state_code = 0;
    clock::time_point stream_start;
    std::uint64_t frames_at_start = 0;
    std::uint64_t next_frame = 0;

    // Frames are counted on without a gap across rate and state changes.
    void restart_clock()
    {
        // E.g. after 1500 frames read the rate changes to 2000: the base becomes 1500, and 0.25 s
        // later 1500 + 500 = 2000 frames are due, none handed out twice.
        stream_start = clock::now();
        frames_at_start = next_frame;
    }
};

namespace {

void raise(std::atomic<bool>& flag)
{
    // Release order makes every value stored before the flag visible to a host that clears the
    // flag with acquire.
    flag.store(true, std::memory_order_release);
}

QString units_text(const QList<QString>* addresses)
{
    return addresses ? addresses->join(QLatin1Char(',')) : QString();
}

} // namespace

ADC::ADC(const char* kind, unsigned short address, const QList<QString>* addresses, clusterStateStructure* state,
         QJsonValue*, QObject* parent)
    : QObject(parent)
    , _sim(std::make_unique<simulation>())
{
    _sim->addresses = addresses;
    _sim->state = state;
    // E.g. kind "master", address 5 and units a, b give the event "master 5 a,b"; the config
    // pointer is not used.
    QString event = QString::fromLatin1(kind) + QLatin1Char(' ') + QString::number(address);
    if (addresses)
        event += QLatin1Char(' ') + units_text(addresses);
    sim_world::get().event(event.toStdString());
}

ADC::~ADC()
{
    sim_world::get().event("deleted");
}

void ADC::setConnectionAddress(QString address)
{
    sim_world::get().event("address " + address.toStdString());
}

void ADC::start()
{
    {
        // The event is pushed by hand because sim_world::event locks the same non-recursive mutex;
        // the cluster is copied under that lock as well.
        auto& w = sim_world::get();
        std::lock_guard lock(w.mutex);
        w.events.push_back("start");
        _sim->cluster = w.cluster;
    }
    _sim->announce_start = true;
    // The timer is made once and parented to this connection, so later starts reuse it and Qt
    // deletes it with the connection.
    if (!_sim->timer) {
        _sim->timer = new QTimer(this);
        _sim->timer->setInterval(5);
        connect(_sim->timer, &QTimer::timeout, this, [this] { take_announcements(); });
    }
    _sim->timer->start();
}

void ADC::stop()
{
    sim_world::get().event("stop");
    if (_sim->timer)
        _sim->timer->stop();
    // Samples stop until a new state 2 is announced; the host's state field keeps its last value.
    _sim->state_code = 0;
}

int ADC::units() const
{
    return _sim->addresses ? int(_sim->addresses->size()) : 1;
}

void ADC::take_announcements()
{
    // Announcements are gathered under the lock and applied after it is released, so the state
    // object is written without holding sim_world's mutex.
    std::vector<sim_world::announcement> todo;
    {
        auto& w = sim_world::get();
        std::lock_guard lock(w.mutex);
        ++w.turns;
        // The start-up set goes first, in order rate, channels, state 2 (only if the cluster
        // streams) and info; the name is stored and flagged at once.
        if (std::exchange(_sim->announce_start, false)) {
            todo.push_back({sim_world::announcement::rate, _sim->cluster.rate});
            todo.push_back({sim_world::announcement::channels, _sim->cluster.inputs_per_unit, _sim->cluster.has_pulse});
            if (_sim->cluster.stream)
                todo.push_back({sim_world::announcement::state, 2});
            todo.push_back({sim_world::announcement::info, 0, false, _sim->cluster.info});
            _sim->state->_name = _sim->cluster.name;
            raise(_sim->state->name_changed);
        }
        // Queued announcements follow the start-up set; the queue is shared, so whichever
        // connection takes its turn first receives all of them.
        todo.insert(todo.end(), w.pending.begin(), w.pending.end());
        w.pending.clear();
    }
    auto* s = _sim->state;
    for (const auto& a : todo) {
        switch (a.what) {
        case sim_world::announcement::rate:
            // The clock uses the rate clamped at 0, so a negative rate stops samples, while the
            // host is told the number as announced.
            _sim->rate = std::max(a.number, 0);
            _sim->restart_clock();
            s->rate = a.number;
            raise(s->rate_changed);
            break;
        case sim_world::announcement::channels: {
            _sim->inputs_per_unit = std::max(a.number, 0);
            _sim->has_pulse = a.flag;
            // E.g. 3 units with 4 inputs and a pulse input give 3 × 5 = 15 channels; missing port
            // entries are then added with both modes off, extra ones cut off.
            _sim->channels = units() * (_sim->inputs_per_unit + (a.flag ? 1 : 0));
            QList<port_mode> modes = _sim->cluster.port_modes;
            modes.resize(_sim->channels);
            s->_port_modes = modes;
            s->inputs_per_unit = _sim->inputs_per_unit;
            s->has_pulse = a.flag;
            s->count_ai = _sim->channels;
            raise(s->count_changed);
            break;
        }
        case sim_world::announcement::state:
            // The clock restarts only on entering state 2, so a repeated state 2 keeps counting,
            // and the time spent stopped yields no frames.
            if (a.number == 2 && _sim->state_code != 2)
                _sim->restart_clock();
            _sim->state_code = a.number;
            s->state = a.number;
            raise(s->state_changed);
            break;
        case sim_world::announcement::info:
            s->_info = a.text;
            raise(s->info_changed);
            break;
        }
    }
}

bool ADC::read(std::vector<double>* samples)
{
    take_announcements();
    {
        auto& w = sim_world::get();
        std::lock_guard lock(w.mutex);
        ++w.run_calls;
        if (w.fail_run)
            return false;
        // Handed-out values are delivered only while streaming; otherwise they wait for a later
        // read. run_calls counts failed reads as well.
        if (w.has_hand_out && _sim->state_code == 2) {
            w.has_hand_out = false;
            *samples = std::move(w.hand_out);
            w.hand_out.clear();
            return true;
        }
    }
    const int channels = _sim->channels;
    if (_sim->state_code != 2 || channels <= 0 || _sim->rate <= 0)
        return false;
    const double elapsed = std::chrono::duration<double>(clock::now() - _sim->stream_start).count();
    // E.g. rate 1000 and 0.0125 s elapsed: floor(12.5) = 12 frames past frames_at_start are due.
    const auto due = _sim->frames_at_start + std::uint64_t(std::floor(elapsed * _sim->rate));
    if (due <= _sim->next_frame)
        return false;
    // At most a second per read: a late reader gets the rest later, with no
    // frame left out.
    const auto frames = std::min<std::uint64_t>(due - _sim->next_frame, std::uint64_t(_sim->rate));
    // channels > 0 implies per_unit > 0; channel c belongs to unit c / per_unit, input c %
    // per_unit, e.g. per_unit 5 and c 7 give unit 1, input 2. Values are laid out frame by frame.
    const int per_unit = _sim->inputs_per_unit + (_sim->has_pulse ? 1 : 0);
    samples->resize(std::size_t(frames) * std::size_t(channels));
    auto* out = samples->data();
    for (std::uint64_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            *out++ = sim_adc_value(c / per_unit, c % per_unit, _sim->next_frame + f);
    _sim->next_frame += frames;
    return true;
}

void ADC::apply_controls()
{
    take_announcements();
    auto* s = _sim->state;
    std::vector<sim_adc_control> taken;
    const bool own_thread = QThread::currentThread() == thread();
    // The flag first (acquire), then the value the host stored before it.
    const auto take = [&](const char* name, std::atomic<bool>& flag, const auto& field) {
        // exchange clears the flag, so each raise is taken over once; the value is converted to
        // double for the record, and the lock is taken below only when something was taken.
        if (flag.exchange(false, std::memory_order_acquire))
            taken.push_back({name, double(field), own_thread});
    };
    take("value_type", s->value_type_changed, s->value_type);
    take("restore_mode", s->restore_mode_changed, s->restore_mode);
    take("high_pass", s->high_pass_changed, s->high_pass);
    take("low_pass", s->low_pass_changed, s->low_pass);
    take("relay1lim", s->relay1lim_changed, s->relay1lim);
    take("relay2lim", s->relay2lim_changed, s->relay2lim);
    take("relay3lim", s->relay3lim_changed, s->relay3lim);
    take("relay1Default", s->relay1Default_changed, s->relay1Default);
    take("relay2Default", s->relay2Default_changed, s->relay2Default);
    take("relay3Default", s->relay3Default_changed, s->relay3Default);
    take("relay_ok_default", s->relay_ok_default_changed, s->relay_ok_default);
    take("over_time", s->over_time_changed, s->over_time);
    take("start_time", s->start_time_changed, s->start_time);
    take("peak", s->peak_changed, s->peak);
    take("rms", s->rms_changed, s->rms);
    take("p2p", s->p2p_changed, s->p2p);
    take("gap", s->gap_changed, s->gap);
    take("dis", s->dis_changed, s->dis);
    take("filter_50", s->filter_50_changed, s->filter_50);
    take("mediana_value", s->mediana_value_changed, s->mediana_value);
    take("tacho_lables", s->tacho_lables_changed, s->tacho_lables);
    take("sensitivity", s->sensitivity_changed, s->sensitivity);
    take("dac", s->enabled_changed, s->enabled);
    take("mode", s->mode_changed, s->mode);
    take("ampl", s->ampl_changed, s->ampl);
    take("hpf", s->hpf_changed, s->hpf);
    take("lpf", s->lpf_changed, s->lpf);
    take("freq", s->freq_changed, s->freq);
    take("stay_on", s->stay_on_changed, s->stay_on);
    if (taken.empty())
        return;
    auto& w = sim_world::get();
    std::lock_guard lock(w.mutex);
    w.controls.insert(w.controls.end(), taken.begin(), taken.end());
}

} // namespace ADC
