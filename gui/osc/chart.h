#pragma once

#include "gui/chart/chart.h"

#include <atomic>

class QAction;

namespace varn::gui::chart::marker::model {
class band;
}

namespace varn::gui::osc::marker::model {
class periodic;
}

namespace varn::gui::osc {

// The triggered oscilloscope: every curve shows the newest sweep of its
// channel, either running free (a rolling picture) or started by an edge of
// one curve (the triggering channel, an index into the chart's curve list)
// with a share of the sweep before the trigger sample (the prehistory, in
// percent at the interface). The other curves of the triggering curve's
// device follow its sweeps; curves of other devices run free. Without
// cycling the chart stops after one completed sweep.
//
// Threads: the settings are written on the GUI thread and read once per
// block by the delivering thread; acq_completed and a single-shot stop's
// updating_changed come from the delivering thread (connect queued).
class VARN_GUI_EXPORT chart : public gui::chart::chart
{
    Q_OBJECT

public:
    explicit chart(QWidget* parent = nullptr);
    ~chart() override;

    void save(QDomElement& root) override;
    void load(const QDomElement& root) override;
    gui::chart::axis_y* create_custom_axis_y() const override;
    gui::chart::series* create_series(varn::analog_data* ad) override;
    // Single markers, then range and periodic markers by their "type".
    gui::chart::marker::single* create_marker(const QDomElement& element) override;

    marker::model::periodic* periodic_markers() const { return _periodic_markers; }
    gui::chart::marker::model::band* range_markers() const { return _range_markers; }

    double time() const { return _time.load(); }
    bool is_triggering() const { return _triggering.load(); }
    int triggering_channel() const { return _triggering_channel.load(); }
    double triggering_threshold() const { return _triggering_threshold.load(); }
    bool triggering_is_front() const { return _triggering_is_front.load(); }
    // Percent.
    double triggering_prehistory() const { return _prehistory.load() * 100.0; }

    using gui::chart::chart::series_at;
    // The first curve whose channel has this path; null when none.
    gui::chart::series* series_at(const QString& path) const;

    // The longest sweep a workspace may ask for, in seconds.
    static constexpr double max_loaded_time = 100.0;

Q_SIGNALS:
    void time_changed(double time);
    void triggering_changed(bool on);
    void triggering_channel_changed(int index);
    void triggering_threshold_changed(double threshold);
    // Percent.
    void triggering_prehistory_changed(double percent);
    void triggering_is_front_changed(bool front);
    void acq_completed();

public Q_SLOTS:
    void set_time(double time);
    void set_triggering(bool on);
    void set_triggering_threshold(double threshold);
    void set_triggering_is_front(bool front);
    void set_triggering_prehistory(double percent);
    void set_triggering_channel(int index);
    // The "Markers" menu entries: a new marker on the axis under the menu,
    // placed from the menu's point on with the mouse.
    void add_range_marker();
    void add_periodic_marker();

protected Q_SLOTS:
    void device_recieved_data(varn::device* sender) override;

protected:
    // For charts built on this one: their own first y axis and periodic-marker
    // table (taken over).
    chart(QWidget* parent, gui::chart::axis_y* y_axis, marker::model::periodic* periodic_markers);

    // The range and periodic marker classes of this chart, which its menu
    // entries make and its workspace names in "type"; a chart built on this
    // one has its own.
    enum class marker_kind
    {
        range,
        periodic,
    };
    virtual const char* marker_type(marker_kind kind) const;
    virtual gui::chart::marker::single* new_marker(marker_kind kind, gui::chart::axis_y* axis);
    // Both for a chart's pair of marker classes.
    template <class Range, class Periodic>
    static const char* marker_type_of(marker_kind kind)
    {
        return kind == marker_kind::range ? Range::staticMetaObject.className()
                                          : Periodic::staticMetaObject.className();
    }
    template <class Range, class Periodic>
    gui::chart::marker::single* new_marker_of(marker_kind kind, gui::chart::axis_y* axis)
    {
        if (kind == marker_kind::range)
            return new Range(marker_series(), axis, is_dark_theme());
        return new Periodic(marker_series(), axis, is_dark_theme());
    }
    // The curve at the triggering channel's index, or null; for the
    // delivering thread, only compared with the delivering device's curves.
    gui::chart::series* triggering_curve() const { return _triggering_curve.load(); }

private:
    // The curve at the triggering channel's index, kept for the delivering
    // thread, which must not walk the chart's curve list.
    void find_triggering_curve();
    // A new marker of the kind on the axis under the menu, added to the
    // chart and its table, placed from the menu's point on.
    void place_new_marker(marker_kind kind);
    // The kind's table takes the marker.
    void enter_marker(marker_kind kind, gui::chart::marker::single* m);

    std::atomic<double> _time{0.01};
    std::atomic<bool> _triggering{false};
    std::atomic<double> _triggering_threshold{0.0};
    std::atomic<bool> _triggering_is_front{true};
    // Fraction.
    std::atomic<double> _prehistory{0.1};
    std::atomic<int> _triggering_channel{-1};
    // Only compared with the delivering device's curves, never followed.
    std::atomic<gui::chart::series*> _triggering_curve{nullptr};

    QAction* _range_marker_action;
    QAction* _periodic_marker_action;
    gui::chart::marker::model::band* _range_markers;
    marker::model::periodic* _periodic_markers;
};

} // namespace varn::gui::osc
