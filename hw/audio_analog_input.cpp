/*
 * Sound-card input channel whose state, settings and parameters come straight from analog_data,
 * skipping analog_input's overrides; sensitivity and reference are fixed at 1 and calibration is
 * switched off.
 */
#include "hw/audio_analog_input.h"

namespace varn::hw {

audio_analog_input::audio_analog_input(double rate, QString name, varn::device* device)
    : analog_input(rate, name, false, false, device)
{
    set_sensitivity(1.0);
    set_reference(1.0);
    _is_clbr_supported = false;
}

audio_analog_input::~audio_analog_input()
{
    prepare_deleting();
}

void audio_analog_input::get_state(QJsonObject& state)
{
    analog_data::get_state(state);
}

QJsonObject audio_analog_input::settings() const
{
    return analog_data::settings();
}

bool audio_analog_input::set_parameter(const QString& name, const QVariant& value)
{
    return analog_data::set_parameter(name, value);
}

} // namespace varn::hw
