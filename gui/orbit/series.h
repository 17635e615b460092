#pragma once

#include "gui/gui_export.h"

#include "chart/series/series.h"

#include <QtCore/QMetaObject>
#include <QtCore/QPointer>

#include <atomic>
#include <memory>
#include <vector>

class QDomElement;

namespace varn {
class analog_data;
class device;
namespace math::instant {
class freq;
}
}

namespace varn::gui::orbit {

// The orbit of two channels: the samples of X against the simultaneous
// samples of Y, kept as a sliding window of the newest `time` seconds of
// pairs, of which the stretch start … stop is drawn as one polyline. The
// frequency of X, measured block by block, turns the window into `turns`
// revolutions and back.
//
// Threads: the curve lives in the GUI thread. Each channel's block is copied
// on the delivering thread, inside the device lock the delivery holds, and
// the copy is queued to the GUI thread; so is the notice of Y's device,
// which pairs what both channels have sent. Queued copies made before a
// reset (a new channel, window or number of turns) are dropped on arrival.
// X and Y counts that differ at a notice (two devices, one ahead of the
// other) clear the whole window.
class VARN_GUI_EXPORT series : public ::chart::series::series
{
    Q_OBJECT

public:
    // The most pairs the window holds, whatever rate × time asks for.
    static constexpr int max_capacity = 10'000'000;

    // The widget is not used; the curve has no QObject parent.
    series(QWidget* parent, ::chart::axis_horz* axis_x, ::chart::axis_vert* axis_y);
    // Touches neither axis: the chart that owns them may be gone already.
    ~series() override;

    varn::analog_data* x() const;
    varn::analog_data* y() const;
    double time() const { return _time; }
    double start() const { return _start; }
    double stop() const { return _stop; }
    double turns() const { return _turns; }
    double max() const { return _max; }
    // Hz, 0 without an X channel or before a frequency was measured.
    double freq() const;
    // The X channel's colour, black without one.
    QColor color() const;
    // The X channel's name, empty without one.
    virtual QString name() const;
    // Window length in pairs.
    int capacity() const { return _capacity; }
    std::vector<QPointF>::const_iterator points_begin() const { return _points.cbegin() + qsizetype(_head); }
    std::vector<QPointF>::const_iterator points_end() const { return _points.cend(); }

    void set_x(varn::analog_data* ad);
    void set_y(varn::analog_data* ad);
    void set_time(double t);
    void set_start(double t);
    void set_stop(double t);
    void set_turns(double n);

    // Both axes to ±1.5 × the larger maximum of the two channels' current
    // blocks.
    void autoscale();

    // The axes are the panel's to range: the chart's fitting leaves them.
    bool get_ranges(double& min_x, double& max_x, double& min_y, double& max_y) override;
    bool get_range_y(double x0, double x1, double& min_y, double& max_y) override;
    bool get_tool_tip(const QPoint& p, QString& text, QRect& rect) const override;
    virtual void save(QDomElement& element);
    // Stores the five values only (window values held to 0 … 10000); the
    // channel selection that follows resets the curve.
    virtual void load(const QDomElement& element);
    virtual void set_tool_tip(QPoint p);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

Q_SIGNALS:
    void x_changed();
    void y_changed();
    void time_changed();
    void start_changed();
    void stop_changed();
    void turns_changed();
    // Emitted on the thread that delivers X's blocks.
    void freq_changed();

private Q_SLOTS:
    void update_series(varn::device* sender);
    void init();

private:
    struct channel_queue
    {
        std::vector<double> samples;
        qint64 count = 0;
        QMetaObject::Connection data;
        QMetaObject::Connection deleting;
    };

    // Delivering thread, device lock held: copies the channel's block and
    // queues it for `collect`.
    void copy_block(varn::analog_data* ad, channel_queue* queue);
    void collect(channel_queue* queue, const std::vector<double>& block, unsigned generation);
    void connect_channel(varn::analog_data* ad, channel_queue& queue);
    // Disconnects the channel's deliveries under its device lock (none is
    // running afterwards) and invalidates the copies on their way.
    void release_channel(varn::analog_data* ad, channel_queue& queue);
    void clear_window();
    // The range and count of the drawn stretch within the point list.
    std::pair<qsizetype, qsizetype> drawn_stretch() const;

    QPointer<varn::analog_data> _x;
    QPointer<varn::analog_data> _y;
    double _time = 0.1;
    double _start = 0.0;
    double _stop = 0.1;
    double _turns = 1.0;
    double _max = 1.5;
    QPointer<varn::device> _device;
    std::unique_ptr<varn::math::instant::freq> _freq;
    channel_queue _x_queue;
    channel_queue _y_queue;
    // The pairs from _head on, oldest first. Trimming moves the head; the
    // pairs before it are dropped in one move when the reserve is used up,
    // so a delivery costs its own length, not the window's.
    std::vector<QPointF> _points;
    size_t _head = 0;
    int _capacity = 0;
    // Copies made under an older generation are stale; bumped under the
    // channels' device locks.
    std::atomic<unsigned> _generation{0};
};

} // namespace varn::gui::orbit
