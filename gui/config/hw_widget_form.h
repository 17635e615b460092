#pragma once

class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace varn::gui::config {

// The widgets of the hardware dialog's pages, one form layout of labelled
// rows; each page builds the rows it has and leaves the others null. Texts
// belong to the translation context of the page's class.
struct hw_widget_form
{
    // The hardware page: type, ID, rate.
    void setup_dac(QWidget* page);
    // The generator page: ID, rate, channels.
    void setup_generator(QWidget* page);
    // The audio page: device, rate, channels, sample format.
    void setup_audio(QWidget* page);

    QFormLayout* formLayout = nullptr;
    QLabel* type_label = nullptr;
    QComboBox* type = nullptr;
    QLabel* label_2 = nullptr;
    QLineEdit* id = nullptr;
    QLabel* rate_label = nullptr;
    QLabel* freq_label = nullptr;
    QDoubleSpinBox* rate = nullptr;
    QLabel* label = nullptr;
    // The generator's channel count.
    QDoubleSpinBox* channel_count = nullptr;
    QComboBox* devices = nullptr;
    // The sound card's channel counts and sample formats.
    QComboBox* channels = nullptr;
    QComboBox* sample_format = nullptr;
};

} // namespace varn::gui::config
