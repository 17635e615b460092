/*
 * The mean-value indicator: the base's three hooks create the avg measurement, read it on each
 * update and forget it when measurements are dropped.
 */
#pragma once

#include "gui/measuring_indicator.h"

namespace varn::math::instant {
class avg;
}

namespace varn::gui {

// Mean of a channel; no annotation.
class VARN_GUI_EXPORT vdc_indicator : public measuring_indicator
{
    Q_OBJECT

public:
    vdc_indicator(QWidget* parent, varn::analog_data* channel);
    ~vdc_indicator() override;

protected:
    void make_measurements(varn::analog_data* channel) override;
    void update_indicator() override;
    void measurements_dropped() override;

private:
    varn::math::instant::avg* _measurement = nullptr;
};

} // namespace varn::gui
