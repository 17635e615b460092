/*
 * Runs one cluster of units, or a single unit, through a library connection on the acquisition
 * thread. Meanwhile a 100 ms poll on the device's own thread reads the change flags of the shared
 * cluster state. start parses the id into addresses and a mode. run builds a single or a master
 * connection from them and, only while work_state is 2, pulls samples and hands on whole frames.
 * The poll applies name, rate, channel count, state and info changes, and sets work_state to 2 on
 * an ok status or 1 otherwise. work_state 0 ends the loop.
 */
#include "ADCRack_device.h"

#include "ADCRack_analog_input.h"
#include "cluster_id.h"

#include "ADC/clusterStateStructure.h"
#include "ADC/varn_master.h"
#include "ADC/varn_single.h"

#include "hw/port_calibration.h"

#include "core/device.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QTime>
#include <QtCore/QTimer>
#include <QtCore/QtDebug>

using WRAPPERS::VARN::varn_master;
using WRAPPERS::VARN::varn_single;
using WRAPPERS::VARN::data::clusterStateStructure;

namespace {

constexpr int poll_interval_ms = 100;
constexpr int loop_pause_ms = 10;
// The library may release a connection this long after it was stopped.
constexpr unsigned long release_pause_ms = 80;

// Reads and clears a flag in one exchange, so a flag raised between a read and a clear is not
// lost.
bool take(std::atomic<bool>& flag)
{
    return flag.exchange(false, std::memory_order_acquire);
}

QString bit(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

// The cluster state and the poll timer have no parent. The destructor deletes both.
ADCRack_device::ADCRack_device(QObject* parent)
    : adc(parent, false)
    , cluster_state(new clusterStateStructure(nullptr))
    , poll_timer(new QTimer())
    , cluster_info(tr("CREATED"))
{
    _count_ai = 0;
    _ai_iepe = true;
    _ai_coupling = true;
    poll_timer->setInterval(poll_interval_ms);
    connect(poll_timer, &QTimer::timeout, this, &ADCRack_device::poll_cluster_state, Qt::DirectConnection);
}

// The poll timer goes first, so no poll runs while the device stops. The cluster state is deleted
// only after adc::stop, because the loop's connection and the channels still hold its pointer
// until then.
ADCRack_device::~ADCRack_device()
{
    debug_line(QStringLiteral("[%1] destructor started").arg(_id));
    poll_timer->stop();
    delete poll_timer;
    poll_timer = nullptr;
    work_state.store(0);
    adc::stop();
    debug_line(QStringLiteral("[%1] destructor finished").arg(_id));
    delete cluster_state;
    cluster_state = nullptr;
}

void ADCRack_device::debug_line(const QString& text) const
{
    qDebug().noquote() << QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" [ADCRack]") + text;
}

QString ADCRack_device::type() const
{
    return QStringLiteral("ADCRack");
}

int ADCRack_device::channel_count() const
{
    return 0;
}

bool ADCRack_device::is_support_dac() const
{
    return cluster_state->clusterStateStructure_dac::present;
}

// The index doubles as the port, so set_mode reaches the matching port of the cluster.
varn::hw::analog_input* ADCRack_device::create_ai(int index)
{
    return new ADCRack_analog_input(_rate, tr("input") + QLatin1Char(' ') + QString::number(index), _device,
                                    cluster_state, index);
}

void ADCRack_device::load(const QDomElement& element)
{
    // The channel count is the cluster's, whatever the workspace says.
    const int count = _count_ai;
    adc::load(element);
    _count_ai = count;
}

bool ADCRack_device::check_id_format(const QString& id) const
{
    return varn::adcrack::check_id_format(id);
}

// Stores the mode and the error flag that start and run read, and returns the parsed addresses.
QList<QString> ADCRack_device::select_mode(const QString& id)
{
    const auto parsed = varn::adcrack::parse_cluster_id(id);
    single_mode = parsed.single;
    id_error = parsed.error;
    debug_line(QStringLiteral("[%1] %2").arg(id, single_mode ? QStringLiteral("single mode") : QStringLiteral("cluster mode")));
    return parsed.addresses;
}

bool ADCRack_device::start(QString id, double)
{
    // The running connection holds the addresses and the configuration by
    // pointer: it ends before either is replaced.
    stop();
    _device->set_status(varn::device::status_init);
    // An empty id only stops, leaves the status at init and starts nothing.
    if (id.isEmpty())
        return true;
    addresses = select_mode(id);
    // A malformed id starts nothing. id_error stays set, so stop returns false as well until a
    // good id is given.
    if (id_error) {
        debug_line(QStringLiteral(" ID format Error [%1]").arg(id));
        return false;
    }
    _id = id;
    _device->set_id(id);
    // 1 lets the loop run without reading. The poll sets 2 once the cluster reports an ok status.
    work_state.store(1);
    _device->set_name(QStringLiteral("ADCRack"));
    poll_timer->start();
    // Copied before the thread starts because run passes its address to the connection.
    channels_config = config();
    _is_running.store(true);
    QThread::start(QThread::HighestPriority);
    return true;
}

bool ADCRack_device::stop()
{
    // Always ends a running acquisition, even after a malformed id.
    poll_timer->stop();
    work_state.store(0);
    adc::stop();
    return !id_error;
}

void ADCRack_device::restart()
{
    reconnect();
}

// Example: a first address of "300" gives 300, and "70000" gives 70000 & 0xffff = 4464. A first
// address that is no number gives 0, and its text is passed through setConnectionAddress instead.
void ADCRack_device::run()
{
    bool numeric = false;
    const QString first = addresses.value(0);
    const int number = first.toInt(&numeric, 10);
    const auto address = numeric ? static_cast<unsigned short>(number & 0xffff) : static_cast<unsigned short>(0);
    varn_single* single = nullptr;
    varn_master* master = nullptr;
    ADC::ADC* connection = nullptr;
    if (single_mode)
        connection = single = new varn_single(address, cluster_state, &channels_config, nullptr);
    else
        connection = master = new varn_master(address, &addresses, cluster_state, &channels_config, nullptr);
    if (!numeric)
        connection->setConnectionAddress(first);
    connection->start();
    while (work_state.load() != 0) {
        // Samples and control checks happen only in state 2. State 1 keeps the connection open but
        // idle.
        if (work_state.load() == 2) {
            if (single ? single->run(&samples) : master->run(&samples))
                hand_on_samples();
            if (single)
                single->checkControls();
            else
                master->checkControls();
        }
        _sleeper.sleep_ms(loop_pause_ms);
        QCoreApplication::processEvents();
    }
    // The connection stops before the pause and the release, and the pause leaves time for the
    // library to release it.
    connection->stop();
    QThread::msleep(release_pause_ms);
    if (single) {
        single->deleteLater();
    } else {
        master->destroySlaves();
        delete master;
    }
}

// frame_mutex is held through set_ai_data, so init_connection and the poll cannot change the
// channels during a write. Example: with a width of 8, 800 values are 100 frames and are handed
// on. 804 values are dropped with a log line, and any read before the channels exist, at width 0,
// is dropped without one.
void ADCRack_device::hand_on_samples()
{
    if (samples.empty())
        return;
    std::unique_lock lock(frame_mutex);
    const int width = frame_width;
    if (width > 0 && samples.size() % std::size_t(width) == 0) {
        set_ai_data(samples.data(), int(samples.size()));
        return;
    }
    lock.unlock();
    // Values of another channel set than the one the channels are made
    // for: handed on, they would land on the wrong channels.
    if (width > 0)
        debug_line(QStringLiteral("[%1] read of %2 values dropped: not whole frames of %3 channels")
                       .arg(_id, QString::number(samples.size()), QString::number(width)));
}

void ADCRack_device::poll_cluster_state()
{
    auto* s = cluster_state;
    // Each flag is taken once per poll, so a change seen here is not applied again.
    if (take(s->name_changed))
        _device->set_name(s->getName());
    bool new_rate = false;
    if (take(s->rate_changed)) {
        _rate = s->rate;
        _device->set_rate(_rate);
        new_rate = true;
    }
    bool channels_made = false;
    // The first count change makes the channels. After that, the same count only resends the port
    // modes through reconnect, and a new count makes the channels again.
    if (take(s->count_changed)) {
        if (!connection_initialised) {
            init_connection();
            connection_initialised = true;
            channels_made = true;
        } else if (s->count_ai == _count_ai) {
            reconnect();
        } else {
            debug_line(QStringLiteral("[%1] count_ai_OLD [%2] != count_ai_NEW [%3]")
                           .arg(_id, QString::number(_count_ai), QString::number(s->count_ai)));
            init_connection();
            channels_made = true;
        }
    }
    // A new rate alone still has to reach the channels and the ring, or
    // samples at the new rate would be timed by the old one.
    if (new_rate && !channels_made && connection_initialised && _count_ai > 0) {
        std::lock_guard lock(frame_mutex);
        set_ai();
    }
    if (take(s->state_changed)) {
        // The loop never overwrites 0, so a state report that comes during stop cannot restart the
        // loop.
        const int wanted = s->state == varn::device::status_ok ? 2 : 1;
        int current = work_state.load();
        while (current != 0 && !work_state.compare_exchange_weak(current, wanted)) {
        }
        _device->set_status(s->state);
    }
    if (take(s->info_changed)) {
        cluster_info = s->getClusterInfo();
        Q_EMIT _device->parameter_changed(QStringLiteral("streamer_info"));
    }
}

// The count, the channels and frame_width change together under frame_mutex, so hand_on_samples
// always compares against the width the channels were made for.
void ADCRack_device::init_connection()
{
    auto* s = cluster_state;
    {
        std::lock_guard lock(frame_mutex);
        _count_ai = s->count_ai;
        if (_count_ai == 0)
            return;
        set_ai();
        frame_width = _count_ai;
    }
    if (channels_config.isArray()) {
        debug_line(QStringLiteral("[%1] connection init [ VARND ]").arg(_id));
        for (const auto& element : channels_config.toArray()) {
            // Anything but an object describes no port; read as an empty
            // object it would reset port 0 to the defaults.
            if (!element.isObject())
                continue;
            const QJsonObject o = element.toObject();
            const int port = o.value(QStringLiteral("portNumber")).toInt(0);
            auto* input = port >= 0 && port < _count_ai ? ai(port) : nullptr;
            if (!input)
                continue;
            input->set_name(o.value(QStringLiteral("name")).toString());
            varn::hw::apply_port_calibration(*input, o, 0);
            // A missing iepe or coupling reads as false. The mode is set on the channel and on the
            // cluster port alike.
            const bool iepe = o.value(QStringLiteral("iepe")).toBool(false);
            const bool coupling = o.value(QStringLiteral("coupling")).toBool(false);
            input->set_iepe(iepe);
            input->set_coupling(coupling);
            s->setPortMode(port, coupling, iepe);
        }
        return;
    }
    // Without stored settings the channels get default names, and their modes come from the
    // cluster.
    debug_line(QStringLiteral("[%1] connection init [ VARN ]").arg(_id));
    if (single_mode) {
        for (int i = 0; i < _count_ai; ++i)
            if (auto* input = ai(i))
                input->set_name(QStringLiteral("input [") + QString::number(i) + QLatin1Char(']'));
        // With a pulse and more than one channel, the last channel is named "pulse".
        if (s->has_pulse && _count_ai > 1)
            if (auto* input = ai(_count_ai - 1))
                input->set_name(QStringLiteral("pulse"));
    } else {
        // Example: 4 inputs per unit with a pulse give a per_unit of 5. Channel 7 is then unit 1,
        // m 2, named "<address 1> [ 2 ]". Channel 9 is m 4, equal to inputs_per_unit, and is named
        // "<address 1> [ pulse ]". Channels past the last address are left unnamed.
        const int per_unit = s->inputs_per_unit + (s->has_pulse ? 1 : 0);
        for (int i = 0; per_unit > 0 && i < _count_ai; ++i) {
            auto* input = ai(i);
            const int unit = i / per_unit;
            if (!input || unit >= addresses.size())
                continue;
            const int m = i % per_unit;
            input->set_name(m == s->inputs_per_unit ? addresses.at(unit) + QStringLiteral(" [ pulse ]")
                                                    : addresses.at(unit) + QStringLiteral(" [ ") + QString::number(m) +
                                                          QStringLiteral(" ]"));
        }
    }
    const auto* modes = s->port_modes;
    // Copies the cluster's modes onto the channels, up to the smaller of the two counts.
    for (int i = 0; modes && i < _count_ai && i < modes->size(); ++i) {
        auto* input = ai(i);
        if (!input)
            continue;
        const auto& mode = modes->at(i);
        debug_line(QStringLiteral("[%1] set mode to GUI port [ %2 ] coupling [ %3 ] iepe [ %4 ]")
                       .arg(_id, QString::number(i), bit(mode.coupling), bit(mode.iepe)));
        input->set_coupling(mode.coupling);
        input->set_iepe(mode.iepe);
    }
}

// Sends each channel's current mode through set_mode, which passes it on to the cluster. restart
// and an unchanged count after a count change both use this.
void ADCRack_device::reconnect()
{
    debug_line(QStringLiteral("[%1] reconnection init [ VARN ]").arg(_id));
    for (int i = 0; i < _count_ai; ++i)
        if (auto* input = ai(i))
            input->set_mode(input->is_iepe(), input->is_coupling());
}
