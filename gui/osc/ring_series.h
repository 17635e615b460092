#pragma once

#include "gui/gui_export.h"
#include "gui/chart/series.h"

#include <QtCore/QList>
#include <QtCore/QMetaObject>

#include <vector>

namespace varn {
class analog_data;
}

namespace varn::gui::chart {
class chart;
}

namespace varn::gui::osc {

// A curve that shows one sweep of its channel: a ring of the last N =
// floor(rate × sweep) samples, published oldest first through the curve's
// update thread. The oscilloscope curves of every view are this class under
// their own names; the block delivery of their charts (deliver) is here too,
// so each chart only reads its settings and reacts to the result.
//
// Threads: the ring is written by the delivering thread inside the device
// lock (the update functions, deliver); it is re-sized on the GUI thread
// (set_time, rate_changed) under the same lock, so the two never meet.
class VARN_GUI_EXPORT ring_series : public gui::chart::series
{
    Q_OBJECT

public:
    // The longest ring: beyond it the sweep is cut (with a log line) rather
    // than an allocation failing or the slot count overflowing.
    static constexpr int max_slots = 1 << 27;

    ring_series(double time, bool updating, varn::analog_data* ad, ::chart::axis_horz* x_axis,
                ::chart::axis_vert* y_axis);
    ~ring_series() override;

    // Re-sizes and clears the ring when time differs by more than 1e-9.
    void set_time(double time);
    double time() const { return _time; }
    // N: 0 for a rate or sweep too small for one sample (no points, no
    // updates).
    int ring_length() const { return int(_ring.size()); }

    // The curve that triggers: runs the edge test over the channel's newest
    // block; trigger_index is set to the block index of the last sample
    // that started a sweep. True when a sweep completed and was published.
    bool update(double threshold, bool front, double prehistory, int& trigger_index);
    // A curve of the triggering curve's device: starts its sweep at the
    // block index trigger_index (none for -1).
    void update(int trigger_index, double prehistory);
    // Free-running: true when the ring was written round once in this block.
    bool update_();

    // Where a sweep that starts at ring position `position` ends: (M +
    // position) mod n with M = n × (1 − prehistory) to the nearest integer,
    // always within 0 … n − 1, whatever the prehistory (negative, above 1,
    // huge, infinite or NaN; the last two count as M = 0).
    static int end_index(int position, int n, double prehistory);

    // The settings of a chart that one block delivery reads, once.
    struct triggering
    {
        bool on = false;
        double threshold = 0.0;
        bool front = true;
        // Fraction of the sweep before the trigger sample.
        double prehistory = 0.1;
    };
    enum class sweep_end
    {
        none,
        // A free-running curve went round its ring.
        free_running,
        // The triggering curve completed and published a sweep.
        triggered,
    };
    // One block of a device to its curves on a chart (in the delivering
    // thread, under the device lock). `trigger` is the chart's triggering
    // curve or null; when it is one of `curves` it runs the edge test and
    // the others follow it, else every curve runs free.
    static sweep_end deliver(const QList<gui::chart::series*>& curves, gui::chart::series* trigger,
                             const triggering& t);
    // Single shot: stops `owner` after a completed sweep. The curves of the
    // delivering device stop publishing at once; the chart's own switch is
    // turned in its thread (directly when that is the calling one).
    static void stop_after_sweep(gui::chart::chart& owner, const QList<gui::chart::series*>& curves);
    // The first curve of `owner`, in curve order, whose channel has this
    // path; null when none.
    static gui::chart::series* series_at(const gui::chart::chart& owner, const QString& path);

public Q_SLOTS:
    void data_recieved();
    void rate_changed();

private:
    void init();
    // The triggered and the following update: starts(k, previous, sample)
    // tells whether block sample k starts a sweep.
    template <class Starts>
    bool sweep_block(double prehistory, Starts starts);
    // Writes one sample and moves on; a sweep ending there is published.
    void write_sample(bool& completed, bool completes_only_when_updating);
    void publish(int from);
    // The sweep so far: ring[end .. position − 1] from its start, zeros after.
    void publish_partial();

    std::vector<double> _ring;
    int _position = 0;
    int _end = -1;
    double _time;
    // Reused for partial sweeps; sized on first use.
    std::vector<double> _partial;
    QMetaObject::Connection _rate_connection;
};

} // namespace varn::gui::osc
