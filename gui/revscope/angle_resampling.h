#pragma once

#include "gui/gui_export.h"
#include "gui/revscope/revolution_frame.h"

// Correction of a revolution for nonuniform rotation. Two kinds of position
// are used, both as fractions of one revolution in [0, 1]: the measured
// position (time since the tacho edge over the revolution's duration, the
// same as sample index over sample count) and the nominal angle (angle turned
// since the tacho edge over 360 degrees). Angular pulses at known angles tie
// the two together in an angle map: measured and nominal lists of equal
// length, both from 0 to 1 and strictly increasing, one inner point per
// pulse; the identity map is [0, 1] and [0, 1].

namespace varn::gui::revscope {

// Builds the angle map of the pulses found in a revolution (measured
// positions, ascending). With `pulses_per_revolution` above 0 the pulses must
// be exactly those expected at first, first + step, … below one revolution,
// where step is 1 / pulses per revolution and first is
// `first_pulse_degrees` / 360, or one step when that is 0; with 0 (or less)
// the pulses are taken as evenly spread. True when the map comes from the
// pulses, false when it is the identity map (no pulses, a count that does not
// match, or pulses that do not ascend strictly inside (0, 1)).
VARN_GUI_EXPORT bool build_angle_map(const QList<double>& pulses, int pulses_per_revolution,
                                     double first_pulse_degrees, QList<double>& measured,
                                     QList<double>& nominal);

// `count` values of one channel's revolution at equal angle steps from the
// tacho edge, interpolated linearly through the angle map and treating the
// revolution as periodic (past the last sample towards the first). Empty when
// there are fewer than 2 samples or count is below 2. `map_valid` receives
// whether the pulses gave the map.
VARN_GUI_EXPORT QList<double> resample_uniform_angle(const QList<double>& samples, int count,
                                                     const QList<double>& pulses,
                                                     int pulses_per_revolution,
                                                     double first_pulse_degrees, bool* map_valid);

// A copy of the frame whose channels are resampled to equal angle steps,
// `samples_per_revolution` limited to 2 … 65536; channels with fewer than 2
// samples are left out. `map_used` (when given) tells whether a channel was
// resampled through a map built from the pulses.
VARN_GUI_EXPORT revolution_frame resample_revolution(const revolution_frame& frame,
                                                     int samples_per_revolution,
                                                     bool* map_used = nullptr);

// The rotation error at `count` measured positions from 0 to 1 inclusive:
// (nominal angle − measured position) × 360 degrees, positive where the shaft
// is ahead of uniform rotation. Empty when the pulses give no map or count is
// below 2; `valid` (when given) receives whether the map was built.
VARN_GUI_EXPORT QList<double> rotation_error_degrees(const revolution_frame& frame, int count,
                                                     bool* valid = nullptr);

} // namespace varn::gui::revscope
