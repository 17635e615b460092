#pragma once

#include "gui/chart/chart.h"

namespace varn::math {
class filter_iir;
}

namespace varn::gui::config {

// The frequency response of one IIR filter channel: a logarithmic frequency
// axis over 1 Hz .. half the filter's rate and a dB axis that the curve
// scales itself.
class VARN_GUI_EXPORT filter_response_chart : public gui::chart::chart
{
    Q_OBJECT

public:
    explicit filter_response_chart(QWidget* parent = nullptr);
    ~filter_response_chart() override;

    gui::chart::series* create_series(varn::analog_data* ad) override;

public Q_SLOTS:
    void set_filter(varn::math::filter_iir* filter);

protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace varn::gui::config
