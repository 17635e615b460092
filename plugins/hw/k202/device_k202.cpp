/*
 * Drives one 16-bit ADLINK module as a device. start takes the module number from the id,
 * registers it and reports a failed registration. It then clears the module, configures it and
 * launches. configure gives every input the same code, sets the trigger from fixed constants,
 * allocates buffer slot 0 and starts reading.
 */
#include "device_k202.h"

namespace {

constexpr std::uint16_t input_code = 4;
constexpr std::uint16_t conversion_source = 1;
constexpr std::uint16_t trigger_control = 0x380;

} // namespace

device_k202::device_k202(QObject* parent)
    : dask_device(parent)
{
    // Only coupling is enabled; no channel count is set and set_ai is not called here.
    _ai_coupling = true;
    _device->set_name(QStringLiteral("k202"));
}

device_k202::~device_k202() = default;

QString device_k202::type() const
{
    return QStringLiteral("k202");
}

QString device_k202::init_title() const
{
    return tr("Init") + QStringLiteral("k202 ");
}

bool device_k202::start(QString id, double rate)
{
    begin_start(id);
    if (refuse_rate(rate))
        return false;

    // An id that is not a number names module 0.
    _module_number = id.toInt(nullptr, 10);
    register_modules({_module_number});
    // A failed registration is reported, but start goes on; the check after adopt_modules ends it
    // when no module remains.
    if (_modules.empty()) {
        _device->set_status(varn::device::status_fail);
        Q_EMIT error(init_title(), tr("Error starting module"));
    }

    if (refuse_ring(rate))
        return false;
    adopt_modules(rate);
    if (_modules.empty())
        return false;

    std::uint32_t count = 0;
    UD_AI_AsyncClear(_modules.front(), &count);
    if (!configure(rate))
        return fail_start(init_title(), tr("Error starting module"));
    return launch(QStringLiteral("k202"));
}

bool device_k202::configure(double rate)
{
    const std::uint16_t h = _modules.front();
    // All four inputs get input_code; slot 0 is the only buffer since there is one module.
    if (UD_AI_Channel_Config(h, input_code, input_code, input_code, input_code) != 0 ||
        UD_AI_AsyncDblBufferMode(h, 1) != 0 ||
        UD_AI_Trigger_Config(h, conversion_source, 0, trigger_control, 0, 0, 0, 0) != 0 || !allocate(0, rate))
        return false;
    double actual = 0.0;
    UD_AI_DDS_ActualRate_Get(h, rate, &actual);
    return start_reading(0, rate) == 0;
}
