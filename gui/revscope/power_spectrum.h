#pragma once

#include "gui/gui_export.h"

#include <QtCore/QList>

#include <complex>

namespace varn::gui::revscope {

// Forward transform in place, X_k = Σ x_j e^(−2πi·jk/n), radix 2. A length
// that is not a power of two is refused: the data stay as they are.
VARN_GUI_EXPORT void fft_radix2(QList<std::complex<double>>& data);

// The single-sided power spectrum of a power-of-two number of samples, mean
// removed, optionally Hann-windowed: lines + 1 values, entry i the squared
// amplitude of line i (entry 0 is always 0), normalised so that a sine of
// peak amplitude A on a whole line gives A² there. Empty when the sample count
// is not a power of two or lines is negative or beyond n / 2.
VARN_GUI_EXPORT QList<double> hann_power_spectrum(const QList<double>& samples, int lines, bool hann_window);

} // namespace varn::gui::revscope
