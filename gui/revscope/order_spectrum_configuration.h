#pragma once

namespace varn::gui::revscope {

// Settings of the order-spectrum accumulator; `configure` brings them into
// range (powers of two, clamps and caps).
struct order_spectrum_configuration
{
    int samples_per_revolution = 1024;
    int revolutions_per_fft = 4;
    int averages = 4;
    double maximum_order = 100;
};

} // namespace varn::gui::revscope
