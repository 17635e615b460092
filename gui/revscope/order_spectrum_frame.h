#pragma once

#include "gui/revscope/order_spectrum_channel.h"

namespace varn::gui::revscope {

// One averaged order spectrum of every channel that contributed to each
// revolution of a batch.
struct order_spectrum_frame
{
    QList<double> orders; // line i is order i / revolutions per FFT
    QList<order_spectrum_channel> channels; // ascending id
    double rpm = 0; // mean speed of the batch's revolutions
    int revolutions = 0;
    bool angular_correction = false; // every revolution had a valid angle map
};

} // namespace varn::gui::revscope
