#pragma once

#include "hw/analog_input.h"

namespace varn::hw {

// Input channel of the sound card: the samples come normalised to -1..1,
// so it offers only the generic channel rows, without sensitivity, gain,
// offset, IEPE or calibration.
class VARN_HW_EXPORT audio_analog_input : public analog_input
{
    Q_OBJECT

public:
    audio_analog_input(double rate, QString name, varn::device* device);
    ~audio_analog_input() override;

    void get_state(QJsonObject& state) override;
    QJsonObject settings() const override;
    bool set_parameter(const QString& name, const QVariant& value) override;
};

} // namespace varn::hw
