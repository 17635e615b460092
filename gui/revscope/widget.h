#pragma once

#include "gui/gui_export.h"
#include "gui/revscope/order_spectrum_accumulator.h"
#include "gui/revscope/order_spectrum_frame.h"
#include "gui/revscope/revolution_frame.h"

#include <QtCore/QMutex>
#include <QtWidgets/QSplitter>

#include <memory>

class QAction;
class QComboBox;
class QDomElement;
class QLabel;
class QTimer;

namespace varn {
class data_model;
class selection_data_model;
}

namespace varn::gui {
class expanding_frame;
}

namespace varn::gui::osc {
class side_toggle;
}

namespace varn::gui::view {
class series_attrs;
}

namespace varn::gui::revscope {

class chart;
class revolution_extractor;
class settings;
class user_chart;
struct test_access;

// The revolution-synchronous oscilloscope as one panel. The upper chart shows
// the chosen channels triggered by the tachometer channel; every block it
// receives goes, on the delivering thread, through the revolution extractor,
// and each revolution found is parked here and fed to the order-spectrum
// accumulator. A 33 ms timer on the GUI thread draws the newest revolution
// (or order spectrum) on the analysis chart in one of six modes and fills the
// "Revolution" figures; revolutions that come faster are dropped from the
// display, never from the accumulator or from revolution_ready.
//
// Locks: device lock, then the extractor's mutex, then this panel's mutex.
// The GUI thread never takes the extractor's mutex while it holds the panel's.
// Channel frames carry the chart's curve indices as ids, so every change of
// the chart's curve list starts the revolutions over.
class VARN_GUI_EXPORT widget : public QSplitter
{
    Q_OBJECT

public:
    // Analysis modes, the mode box's indices.
    enum analysis_mode
    {
        all_channels_time = 0,
        synchronous_samples = 1,
        tachometer_channel = 2,
        measurement_channels = 3,
        order_spectrum = 4,
        rotation_nonuniformity = 5,
        mode_count = 6,
    };

    // Id of the rotation-error curve on the analysis chart: never a curve
    // index of the upper chart.
    static constexpr int rotation_error_id = 2147483646;

    widget(varn::data_model* model, QWidget* parent = nullptr);
    ~widget() override;

    revscope::chart* chart() const { return _chart; }
    user_chart* data_chart() const { return _data_chart; }
    QAction* cyclic_action() const { return _cycling; }
    QAction* updating_action() const { return _updating; }
    QAction* settings_action() const { return _settings_action; }

    // The mode row and the analysis chart below the upper chart.
    void set_analysis_chart_visible(bool visible);
    // The longest revolution the extractor accepts (1 … 120 s); starts the
    // extraction over.
    void set_maximum_revolution_seconds(double seconds);

    bool eventFilter(QObject* watched, QEvent* event) override;
    // "selection", "options", "attrs" and "user_chart" elements, then the
    // splitter states, the mode, the four order-spectrum settings and the
    // frames' expanded states as attributes.
    virtual void save(QDomElement& element);
    virtual void load(const QDomElement& element);

Q_SIGNALS:
    // Every accepted revolution, on the delivering device's thread, inside
    // its device lock: receivers that touch widgets connect queued.
    void revolution_ready(const varn::gui::revscope::revolution_frame& frame);

public Q_SLOTS:
    void fit_all();
    void show_settings(bool show);
    void sync_revolution_configuration();
    void queue_revolution(const varn::gui::revscope::revolution_frame& frame);
    void show_pending_revolution();
    void set_user_chart_mode(int mode);
    void sync_order_spectrum_configuration();
    void begin_threshold_picking(const QString& parameter);
    void apply_picked_threshold(const QString& parameter, double value);

private:
    friend struct test_access;

    void render_revolution(const revolution_frame& revolution);
    void render_order_spectrum(const order_spectrum_frame& spectrum);
    void render_rotation_correction(const revolution_frame& revolution);
    void update_revolution_info(const revolution_frame& revolution);
    void clear_revolution_info();

    // The chart's curves were added, removed or reordered: ids name other
    // channels now, so nothing collected under the old ones may stay.
    void curves_changed();
    // Drops the pending and last frames and the accumulator's data, empties
    // the analysis chart and the figures.
    void discard_revolutions();
    int samples_per_revolution() const;
    QString rotation_unavailable_text() const;

    QMutex _mutex;
    revolution_frame _pending_revolution;
    revolution_frame _last_revolution;
    order_spectrum_accumulator _accumulator;
    order_spectrum_frame _pending_spectrum;
    order_spectrum_frame _last_spectrum;
    bool _revolution_pending = false;
    bool _spectrum_pending = false;

    revscope::chart* _chart = nullptr;
    user_chart* _data_chart = nullptr;
    revolution_extractor* _extractor = nullptr;
    QTimer* _display_timer = nullptr;
    varn::selection_data_model* _selection = nullptr;
    QSplitter* _side = nullptr;
    QSplitter* _charts = nullptr;
    QWidget* _analysis_area = nullptr;
    QComboBox* _mode_box = nullptr;
    QLabel* _samples_label = nullptr;
    QComboBox* _samples_box = nullptr;
    QLabel* _revolutions_label = nullptr;
    QComboBox* _revolutions_box = nullptr;
    QLabel* _averages_label = nullptr;
    QComboBox* _averages_box = nullptr;
    QLabel* _order_label = nullptr;
    QComboBox* _order_box = nullptr;
    revscope::settings* _settings = nullptr;
    gui::expanding_frame* _revolution_frame = nullptr;
    QLabel* _speed = nullptr;
    QLabel* _period = nullptr;
    QLabel* _input_rate = nullptr;
    QLabel* _input_samples = nullptr;
    QLabel* _output_samples = nullptr;
    QLabel* _angular_pulses = nullptr;
    QLabel* _angular_correction = nullptr;
    QAction* _cycling = nullptr;
    QAction* _updating = nullptr;
    QAction* _settings_action = nullptr;
    gui::view::series_attrs* _attrs = nullptr;
    gui::expanding_frame* _attrs_frame = nullptr;
    std::unique_ptr<osc::side_toggle> _side_toggle;
};

} // namespace varn::gui::revscope
