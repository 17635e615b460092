#pragma once

#include "gui/revscope/channel_frame.h"

#include <QtCore/QMetaType>

namespace varn::gui::revscope {

// The samples of one shaft revolution, from one tacho edge up to (not
// including) the next, with what angle resampling needs to correct them for
// nonuniform rotation.
struct revolution_frame
{
    QList<channel_frame> channels; // ascending id, tacho and angular channel included
    // Angular pulses inside the revolution, each as (position − start) /
    // length, ascending, in [0, 1).
    QList<double> angular_pulses;
    double rate = 0; // of the time samples, samples per second
    int tacho_channel = -1;
    int angular_channel = -1; // as configured, even with detection off
    int pulses_per_revolution = 0; // 0: pulses taken as evenly spread
    // Nominal angle of the first pulse after the tacho edge; 0 means one
    // pulse spacing after the edge.
    double first_pulse_degrees = 0;
};

} // namespace varn::gui::revscope

Q_DECLARE_METATYPE(varn::gui::revscope::revolution_frame)
