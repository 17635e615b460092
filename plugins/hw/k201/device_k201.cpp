/*
 * Drives one or more USB-2405 modules as a single device. start reads the comma-separated module
 * numbers from the id and registers them, reporting any handle outside the module slots. It then
 * clears every adopted module, stops its counter, configures the modules in order and launches.
 * configure writes each input's IEPE and coupling code, chooses the module's clocking by its
 * position and starts it reading. The master is configured last, so its counter starts only after
 * every follower waits. A config change restarts a running device at once, while IEPE and coupling
 * changes queue one restart.
 */
#include "device_k201.h"

#include "hw/analog_input.h"

namespace {

// Conversion sources and trigger controls of the clocking: a lone module
// clocks itself; on the shared line the last module drives the clock and the
// others follow it.
constexpr std::uint16_t own_clock = 0;
constexpr std::uint16_t shared_clock = 0x200;
constexpr std::uint16_t clock_master_trigger = 0x380;
constexpr std::uint16_t clock_follower_trigger = 0x388;
constexpr std::uint16_t port_drives_clock = 0x33;
constexpr std::uint16_t port_idle = 0x30;
constexpr std::uint16_t counter = 0;
constexpr std::uint16_t divider_mode = 11;
constexpr std::uint16_t run_parameter = 2;

} // namespace

device_k201::device_k201(QObject* parent)
    : dask_device(parent)
{
    _count_ai = varn::adlink::inputs_per_module;
    _ai_iepe = true;
    _ai_coupling = true;
    set_ai();
    _device->set_name(QStringLiteral("k201"));
}

device_k201::~device_k201() = default;

QString device_k201::type() const
{
    return QStringLiteral("k201");
}

void device_k201::set_config(const QJsonValue& config)
{
    adc::set_config(config);
    if (isRunning())
        restart();
}

void device_k201::ai_iepe_changed()
{
    restart_later();
}

void device_k201::ai_coupling_changed()
{
    restart_later();
}

void device_k201::restart_later()
{
    if (_restart_pending)
        return;
    // Cleared inside the queued call, before restarting, so a change made during the restart
    // queues a new one.
    _restart_pending = true;
    QMetaObject::invokeMethod(this, [this] {
        _restart_pending = false;
        restart();
    }, Qt::QueuedConnection);
}

QString device_k201::init_title(int position) const
{
    // Position is 1-based; position 2 gives "Init" followed by "k201  #2", with two spaces from
    // the joined literals.
    return tr("Init") + QStringLiteral("k201 ") + QStringLiteral(" #") + QString::number(position);
}

bool device_k201::start(QString id, double rate)
{
    begin_start(id);
    if (refuse_rate(rate))
        return false;

    // Parts that are not decimal integers are skipped: "1,x,3" registers modules 1 and 3, and
    // duplicates are kept.
    _module_numbers.clear();
    for (const auto& part : id.split(QLatin1Char(','))) {
        bool ok = false;
        const int number = part.toInt(&ok, 10);
        if (ok)
            _module_numbers.push_back(number);
    }
    register_modules(_module_numbers);
    for (const auto& [position, handle] : _registrations)
        if (handle < 0 || handle >= varn::adlink::module_slots) {
            _device->set_status(varn::device::status_fail);
            Q_EMIT error(init_title(position + 1), tr("Error starting module"));
        }

    if (refuse_ring(rate))
        return false;
    adopt_modules(rate);
    if (_modules.empty())
        return false;

    for (const auto h : _modules) {
        std::uint32_t count = 0;
        UD_AI_AsyncClear(h, &count);
        // Run parameter 0 for every module here; configure sets it to 1 on the master only, as its
        // last step.
        UD_GPTC_Control(h, counter, run_parameter, 0);
    }
    // The first module that fails ends the start, named by its 1-based position.
    for (std::size_t k = 0; k < _modules.size(); ++k)
        if (!configure(k, rate))
            return fail_start(init_title(int(k) + 1), tr("Error starting module"));
    return launch(QStringLiteral("k201"));
}

std::uint16_t device_k201::code_of(int channel) const
{
    const auto input = ai(channel);
    // A missing channel counts as neither IEPE nor coupling.
    return varn::adlink::channel_code(input && input->is_iepe(), input && input->is_coupling());
}

bool device_k201::configure(std::size_t k, double rate)
{
    const std::uint16_t h = _modules[k];
    // With four inputs per module, k = 1 covers channels 4 to 7.
    const int first = varn::adlink::inputs_per_module * int(k);
    if (UD_AI_2405_Chan_Config(h, code_of(first), code_of(first + 1), code_of(first + 2), code_of(first + 3)) != 0 ||
        UD_AI_AsyncDblBufferMode(h, 1) != 0)
        return false;

    const bool shared = _modules.size() > 1;
    // With three modules, k = 2 is the master and k = 0 and 1 follow; a lone module keeps its own
    // clock and the master trigger.
    const bool master = shared && k + 1 == _modules.size();
    std::uint16_t source = own_clock;
    std::uint16_t trigger = clock_master_trigger;
    if (master) {
        // An empty count fails the module before any port or counter setup.
        const auto count = varn::adlink::clock_count(rate);
        if (!count || UD_DIO_2405_Config(h, port_drives_clock, port_idle) != 0 || UD_GPTC_Clear(h, counter) != 0 ||
            UD_GPTC_Setup(h, counter, divider_mode, 0, 0, *count, 0, 0) != 0)
            return false;
        source = shared_clock;
    } else if (shared) {
        if (UD_DIO_2405_Config(h, port_idle, port_idle) != 0)
            return false;
        source = shared_clock;
        trigger = clock_follower_trigger;
    }
    if (UD_AI_2405_Trig_Config(h, source, 0, trigger, 0, 0, 0, 0) != 0 || !allocate(k, rate))
        return false;
    double actual = 0.0;
    UD_AI_DDS_ActualRate_Get(h, rate, &actual);
    if (start_reading(k, rate) != 0)
        return false;
    // Every module now waits for the clock.
    return !master || UD_GPTC_Control(h, counter, run_parameter, 1) == 0;
}
