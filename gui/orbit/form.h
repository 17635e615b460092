#pragma once

#include "gui/channel_frame_form.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;

namespace varn::gui::orbit {

// The widgets of the orbit panel: a splitter whose right pane holds the
// channel tree and the form of the two channels, the window and the measured
// frequency; the panel puts its chart into the left pane. Built into the
// panel by `setup`; texts are translated in the context "orbit_widget".
struct form : channel_frame_form
{
    void setup(QWidget* panel);
    void retranslate(QWidget* panel);

    QLabel* sig_x_label = nullptr;
    QComboBox* sig_x = nullptr;
    QLabel* sig_y_label = nullptr;
    QComboBox* sig_y = nullptr;
    QLabel* time_label = nullptr;
    QDoubleSpinBox* time = nullptr;
    QLabel* start_label = nullptr;
    QDoubleSpinBox* start = nullptr;
    QLabel* stop_label = nullptr;
    QDoubleSpinBox* stop = nullptr;
    QLabel* turns_label = nullptr;
    QDoubleSpinBox* turns = nullptr;
    QLabel* freq_label = nullptr;
    QLineEdit* freq = nullptr;
};

} // namespace varn::gui::orbit
