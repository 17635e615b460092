#pragma once

class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QSplitter;
class QTreeView;
class QVBoxLayout;
class QWidget;

namespace varn::gui::orbit {

// The widgets of the orbit panel: a splitter whose right pane holds the
// channel tree and the form of the two channels, the window and the measured
// frequency; the panel puts its chart into the left pane. Built into the
// panel by `setup`; texts are translated in the context "orbit_widget".
struct form
{
    void setup(QWidget* panel);
    void retranslate(QWidget* panel);

    QVBoxLayout* verticalLayout_2 = nullptr;
    QSplitter* splitter = nullptr;
    QFrame* frame = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QTreeView* signals_ = nullptr;
    QFormLayout* formLayout = nullptr;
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
