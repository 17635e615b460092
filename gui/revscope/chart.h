#pragma once

#include "gui/osc/chart.h"
#include "gui/revscope/sample_block.h"

#include <QtCore/QPointer>
#include <QtCore/QString>

#include <atomic>
#include <map>
#include <mutex>

class QGraphicsLineItem;

namespace varn::gui::revscope::marker::model {
class periodic;
}

namespace chart {
class axis;
}

namespace varn::gui::revscope {

// The upper chart of the revolution-synchronous oscilloscope: a triggered
// oscilloscope (sweeps, triggering, prehistory and their workspace attributes
// as there) whose triggering curve is the tachometer channel. Besides the
// sweeps it carries the pulse-detector settings that the panel hands to the
// revolution extractor, packs every delivered block of the delivering
// device's curves into a sample_block while triggering is on, and lets the
// user pick a threshold level with the mouse on a curve's y axis.
//
// Threads: the settings are written on the GUI thread and read once per block
// by the delivering thread (atomics). device_recieved_data, acq_completed and
// sample_block_ready run on the delivering device's thread inside its lock;
// level picking is GUI-thread only.
class VARN_GUI_EXPORT chart : public osc::chart
{
    Q_OBJECT

public:
    explicit chart(QWidget* parent = nullptr);
    ~chart() override;

    void save(QDomElement& root) override;
    void load(const QDomElement& root) override;
    gui::chart::axis_y* create_custom_axis_y() const override;
    gui::chart::series* create_series(varn::analog_data* ad) override;

    // The periodic-marker table (of this chart's own class).
    marker::model::periodic* periodic_markers() const;

    double triggering_threshold_maximum() const { return _triggering_threshold_maximum.load(); }
    bool angular_pulse_detection() const { return _angular_pulse_detection.load(); }
    int angular_pulse_channel() const { return _angular_pulse_channel.load(); }
    double angular_threshold_minimum() const { return _angular_threshold_minimum.load(); }
    double angular_threshold_maximum() const { return _angular_threshold_maximum.load(); }
    int angular_pulses_per_revolution() const { return _angular_pulses_per_revolution.load(); }
    double first_angular_pulse_degrees() const { return _first_angular_pulse_degrees.load(); }

    // The largest angle of the first angular pulse: a full turn is the next
    // tacho pulse, not an angular one.
    static constexpr double max_first_angular_pulse_degrees = 359.999999;

    // Starts picking a level for `parameter` on the y axis of the curve at
    // `index`; false, changing nothing, when there is no such curve or it
    // has no y axis. A pick in progress is dropped without a signal.
    bool begin_level_picking(const QString& parameter, int index);
    // Ends a pick in progress with level_picking_cancelled; nothing when
    // none is in progress.
    void cancel_level_picking();

Q_SIGNALS:
    void triggering_threshold_maximum_changed(double threshold);
    void angular_pulse_detection_changed(bool on);
    void angular_pulse_channel_changed(int index);
    void angular_threshold_minimum_changed(double threshold);
    void angular_threshold_maximum_changed(double threshold);
    void angular_pulses_per_revolution_changed(int pulses);
    void first_angular_pulse_degrees_changed(double degrees);
    void sample_block_ready(const varn::gui::revscope::sample_block& block);
    void level_picked(const QString& parameter, double value);
    void level_picking_cancelled();

public Q_SLOTS:
    void set_triggering_threshold_maximum(double threshold);
    void set_angular_pulse_detection(bool on);
    void set_angular_pulse_channel(int index);
    void set_angular_threshold_minimum(double threshold);
    void set_angular_threshold_maximum(double threshold);
    // Negative counts become 0 (not given).
    void set_angular_pulses_per_revolution(int pulses);
    // Held to 0 … max_first_angular_pulse_degrees; NaN becomes 0.
    void set_first_angular_pulse_degrees(double degrees);
    void device_recieved_data(varn::device* sender) override;

protected:
    const char* marker_type(marker_kind kind) const override;
    gui::chart::marker::single* new_marker(marker_kind kind, gui::chart::axis_y* axis) override;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void finish_level_picking(bool cancelled);
    // The picking axis's value at a viewport point, when the point lies on
    // that axis.
    bool picked_value(const QPoint& viewport_pos, double& value) const;
    // The newest block of the device's curves that share the block's rate.
    sample_block make_block(varn::device* sender, const QList<gui::chart::series*>& curves);

    // A double setter's rule: exact comparison, a NaN always a change.
    template <class Signal>
    void store(std::atomic<double>& field, double value, Signal signal);

    std::atomic<double> _triggering_threshold_maximum{1.0};
    std::atomic<bool> _angular_pulse_detection{false};
    std::atomic<int> _angular_pulse_channel{-1};
    std::atomic<double> _angular_threshold_minimum{0.0};
    std::atomic<double> _angular_threshold_maximum{1.0};
    std::atomic<int> _angular_pulses_per_revolution{0};
    std::atomic<double> _first_angular_pulse_degrees{0.0};

    // Each curve's index in the curve list, the id of its samples in a
    // block. Kept on the GUI thread at every change of the list, for the
    // delivering thread, which must not walk the list itself.
    void index_curves();
    std::mutex _ids_lock;
    std::map<const gui::chart::series*, int> _ids;

    // Per device, the channels last left out of its blocks for another rate
    // (so a change is logged once, not every block).
    std::mutex _left_out_lock;
    std::map<varn::device*, QString> _left_out;

    QString _picking_parameter;
    QPointer<::chart::axis> _picking_axis;
    QGraphicsLineItem* _preview = nullptr;
    bool _swallow_release = false;
};

} // namespace varn::gui::revscope
