#pragma once

#include "hw/analog_input.h"

#include <QtCore/QJsonObject>

namespace varn::hw {

// Input of the file player: carries the recording's description of its
// channel (the sidecar's object). The recorded values are delivered
// unchanged: sensitivity, gain and reference stay 1, and the stored
// calibration is shown, not applied.
class VARN_HW_EXPORT player_analog_input : public analog_input
{
    Q_OBJECT

public:
    player_analog_input(double rate, QJsonObject info, varn::device* device);
    ~player_analog_input() override;

    const QJsonObject& info() const { return _info; }

    QJsonObject settings() const override;

private:
    QJsonObject _info;
};

} // namespace varn::hw
