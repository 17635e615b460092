#pragma once

#include "gui/gui_export.h"
#include "gui/revscope/order_spectrum_configuration.h"
#include "gui/revscope/order_spectrum_frame.h"
#include "gui/revscope/revolution_frame.h"

#include <QtCore/QHash>
#include <QtCore/QMap>

#include <optional>

namespace varn::gui::revscope {

struct test_access;

// Turns revolutions resampled to equal angle steps into order spectra: per
// channel it concatenates a batch of revolutions, takes one FFT of the batch,
// keeps the last few power spectra and hands out their RMS average once per
// completed batch. A value type without a lock: its user serialises the calls.
class VARN_GUI_EXPORT order_spectrum_accumulator
{
public:
    // Caps that keep the FFT length and the line count far inside int: with
    // both at their maximum one FFT holds 2^22 points.
    static constexpr int maximum_samples_per_revolution = 65536;
    static constexpr int maximum_revolutions_per_fft = 64;

    order_spectrum_accumulator() = default;

    // Brings the settings into range (powers of two, clamps, caps); a
    // configuration that differs from the stored one drops everything
    // collected, the same one keeps it.
    void configure(const order_spectrum_configuration& configuration);
    // Drops everything collected; the configuration stays.
    void reset();

    // One revolution whose channels are already at equal angle steps. Every
    // channel but the tacho with exactly samples-per-revolution values is
    // collected; the revolution that completes a batch returns the averaged
    // spectra of the channels present in all of its revolutions.
    std::optional<order_spectrum_frame> add_revolution(const revolution_frame& revolution, double rpm,
                                                       bool angular_correction, bool hann_window);
    // A revolution as the extractor delivers it (equal in time): resampled
    // here, its speed taken from its length, Hann-windowed.
    std::optional<order_spectrum_frame> add_revolution_frame(const revolution_frame& frame);

private:
    friend struct test_access;

    struct identity
    {
        QString name;
        QString unit;
        int color = 0;
    };

    void drop_collected();
    void restart_batch();

    order_spectrum_configuration _configuration;
    QMap<int, QList<double>> _collected; // ascending id
    QHash<int, identity> _identities;
    QHash<int, QList<QList<double>>> _history; // oldest first, at most averages
    int _revolutions = 0;
    double _rpm_sum = 0;
    bool _all_corrected = true;
};

} // namespace varn::gui::revscope
