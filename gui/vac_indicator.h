#pragma once

#include "gui/measuring_indicator.h"

namespace varn::math::instant {
class ampl;
class rms;
}

namespace varn::gui {

// Amplitude of a channel, linear or in dB, with its RMS and the RMS of a sine
// of that amplitude in the annotation. Only the amplitude drives the
// updates; the RMS is read when the amplitude arrives. Saves and loads its
// "unit" besides the time.
class VARN_GUI_EXPORT vac_indicator : public measuring_indicator
{
    Q_OBJECT

public:
    vac_indicator(QWidget* parent, varn::analog_data* channel);
    ~vac_indicator() override;

    void save(QDomElement& element) override;
    void load(const QDomElement& element) override;

    // 0: linear ("V"); anything else: dB, kept as 1.
    void set_unit(int u);
    int unit() const { return _unit; }

protected:
    void make_measurements(varn::analog_data* channel) override;
    void update_indicator() override;
    void measurements_dropped() override;

private:
    varn::math::instant::ampl* _ampl = nullptr;
    varn::math::instant::rms* _rms = nullptr;
    int _unit = 0;
};

} // namespace varn::gui
