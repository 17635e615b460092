#pragma once

#include "gui/measuring_indicator.h"

namespace varn::math::instant {
class freq;
}

namespace varn::gui {

// Frequency of a channel, with its period in the annotation.
class VARN_GUI_EXPORT freq_indicator : public measuring_indicator
{
    Q_OBJECT

public:
    freq_indicator(QWidget* parent, varn::analog_data* channel);
    ~freq_indicator() override;

protected:
    void make_measurements(varn::analog_data* channel) override;
    void update_indicator() override;
    void measurements_dropped() override;

private:
    varn::math::instant::freq* _measurement = nullptr;
};

} // namespace varn::gui
