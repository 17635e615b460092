#pragma once

#include "gui/gui_export.h"
#include "gui/chart/chart_line.h"

#include "chart/widget.h"

#include <QtCore/QModelIndex>
#include <QtCore/QPointer>
#include <QtCore/QUuid>
#include <QtXml/QDomElement>

#include <atomic>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QContextMenuEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QKeyEvent;
class QMenu;
class QMouseEvent;

namespace varn {
class analog_data;
class device;
}

namespace varn::gui::chart {

class axis_x;
class axis_y;
class series;

namespace model {
class series;
}
namespace marker {
class series;
class single;
namespace model {
class values;
class single;
}
}

// The chart every view derives its own from: a library chart widget with one
// horizontal axis and a list of vertical axes. It takes channels (add_ad),
// asks the view for a curve of its kind (create_series), places the curve on
// an axis, groups the curves by the device their channel belongs to and
// connects that device's block notice to device_recieved_data, which runs in
// the delivering thread while the device lock is held. It owns the markers'
// series and models, the theme and the XML of its axes, markers and switches.
//
// Threads: the chart lives in the GUI thread. The delivering thread reads
// only what a view's device_recieved_data reads: the curves of the device
// (device_series), the updating flag and the received-block counter. A
// device's curve list changes only under that device's lock, and every road
// by which a curve leaves the chart takes it out of that list first, so no
// block reaches a curve that is going. At the start of its destruction
// (emit_deleting, the destructor) the chart disconnects every device under
// its lock before anything is torn down.
class VARN_GUI_EXPORT chart : public ::chart::widget
{
    Q_OBJECT

    friend class model::series;

public:
    enum class individual_axis_off_behaviour
    {
        keep = 0,
        reset = 1,
    };
    Q_ENUM(individual_axis_off_behaviour)

    // Every new chart starts in this theme.
    static bool is_default_theme_dark;

    chart(QWidget* parent = nullptr, gui::chart::axis_x* x_axis = nullptr, gui::chart::axis_y* y_axis = nullptr);
    ~chart() override;

    virtual void save(QDomElement& root);
    virtual void load(const QDomElement& root);
    virtual gui::chart::axis_y* create_custom_axis_y() const;
    virtual void fit_both(gui::chart::axis_y* axis);
    virtual gui::chart::series* create_series(varn::analog_data* ad) = 0;
    virtual void add_series(gui::chart::series* s);
    virtual void remove_series(gui::chart::series* s);
    virtual marker::single* create_marker(const QDomElement& element);

public Q_SLOTS:
    virtual void add_ad(varn::analog_data* ad);
    virtual void remove_ad(varn::analog_data* ad);
    virtual void set_theme(bool dark);

protected Q_SLOTS:
    // Runs in the delivering thread with the device lock held; does nothing.
    virtual void device_recieved_data(varn::device* sender);

public Q_SLOTS:
    void set_updating(bool on);
    void set_cyclic(bool on);
    void add_new_axis_y();
    void set_individual_axes_y_mode(bool on);

public:
    bool is_updating() const { return _updating.load(); }
    bool is_cyclic() const { return _cyclic.load(); }
    bool is_dark_theme() const;
    bool is_individual_axes_y_mode() const;

    marker::model::values* chart_markers_model() const { return _markers_model; }
    marker::model::single* single_markers() const { return _single_markers; }
    marker::series* marker_series() const { return _marker_series; }
    model::series* series_model() const { return _series_model; }
    QAction* theme_action() const { return _theme_action; }
    // Hidden unless a view whose x axis may be logarithmic shows it.
    QAction* log_x_action() const { return _log_x_action; }

    int series_count() const;
    gui::chart::series* series_at(int i) const;
    gui::chart::series* series_at(const QUuid& id) const;
    int index_of(gui::chart::series* s) const;
    // The count when absent.
    int index_of(const gui::chart::axis_y* a) const;
    int axes_y_count() const { return int(_axes_y.size()); }
    gui::chart::axis_y* axis_y_at(int i) const;
    gui::chart::axis_y* axis_at(QPoint p) const;
    gui::chart::axis_y* next_axis(gui::chart::axis_y* a) const;
    // In curve order; every curve for the library widget's own axis.
    void get_series_by_axis(gui::chart::axis_y* a, std::back_insert_iterator<std::vector<gui::chart::series*>> out);
    gui::chart::axis_y* get_popup_axis() const;
    void reset();
    void set_background(QColor color);
    void set_series_panel_button_visible(bool visible);
    void set_axes_y_menu_visible(bool visible);
    void set_individual_axis_off_behaviour(individual_axis_off_behaviour behaviour);
    void emit_deleting();

    // Blocks received since the first curve of the last newly connected
    // device; views count in it from their device_recieved_data.
    int received_blocks() const { return _received.load(); }

    // The curves of a device's channels, in the order they were added; for
    // device_recieved_data (any thread, with the device lock held).
    QList<gui::chart::series*> device_series(varn::device* d) const;

Q_SIGNALS:
    void updating_changed(bool on);
    void cyclic_changed(bool on);
    void show_series_panel(bool on);
    void deleting();
    void get_axis_expand_state(bool& state, QModelIndex index);
    void set_axis_expand_state(bool state, QModelIndex index);
    void save_marker_view(QDomElement& root);
    void restore_marker_view(QDomElement root);

private Q_SLOTS:
    void add_single_marker();
    void delete_marker();
    void deleting_ad();
    void remove_axis_y();
    void deleting_series();
    void set_axis_x_mode(bool log);
    void update_axis_y_visibility();
    void reset_axes_y();
    void copy_image();
    void save_image();
    void save_text();
    // A mapped device goes: it leaves the map without a curve to hold it.
    void device_deleting();

protected Q_SLOTS:
    void set_bounds_x();
    void get_neares_series_x(qreal& x, chart_line::pos_behaviors mode);
    void remove_marker();
    void get_axis_series(QList<gui::chart::series*>& list);
    void clear_markers();

protected:
    gui::chart::axis_y* current_axis_y() const;
    void add_axis_y(gui::chart::axis_y* a);
    void add_marker(marker::single* m);
    gui::chart::axis_y* get_marker_axis(const QDomElement& element) const;
    gui::chart::series* series_at(gui::chart::axis_y* a) const;
    gui::chart::axis_y* get_axis(QPoint p) const;
    void set_axes_y();
    // Removes and deletes every curve, first to last.
    void remove_series();
    void move_series_before(gui::chart::series* s, gui::chart::series* before);
    void fit_axis(::chart::axis* a) override;
    void add_instrument(const QPointF& p) override;
    void draw_instrument(const QPointF& p) override;

    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // The library widget's own vertical axis: hidden, range (0, 1); it carries
    // the marker series.
    gui::chart::axis_y* own_axis_y() const;

    // Positions recorded while the interaction flag is on.
    QPoint _press_pos;
    QPointer<marker::single> _menu_marker;
    model::series* _series_model;
    QList<gui::chart::axis_y*> _axes_y;
    marker::series* _marker_series;
    marker::model::values* _markers_model;
    marker::model::single* _single_markers;
    QPoint _release_pos;
    std::atomic<int> _received{0};
    QPoint _menu_pos;
    QMenu* _menu;
    QMenu* _markers_menu;
    QMenu* _axes_menu;
    QAction* _add_marker_action;
    QAction* _remove_marker_action;
    QAction* _clear_markers_action;
    QAction* _theme_action;
    QAction* _add_axis_action;
    QAction* _reset_axes_action;
    QAction* _individual_axes_action;
    QAction* _log_x_action;
    QAction* _save_text_action;
    individual_axis_off_behaviour _off_behaviour = individual_axis_off_behaviour::keep;

private:
    // The device whose list holds s, or null.
    varn::device* device_of(gui::chart::series* s) const;
    // Takes s out of its device's list under that device's lock; the device
    // is disconnected when its list empties.
    void detach_from_device(gui::chart::series* s);
    void disconnect_device(varn::device* d);
    void disconnect_devices();
    // Deletes s under its device's lock.
    void delete_series(gui::chart::series* s);
    gui::chart::series* as_series(::chart::series::series* s) const;
    // The menu for a context-menu event at pos (viewport) and global.
    void popup_menu(QPoint pos, QPoint global);

    std::atomic<bool> _updating{true};
    std::atomic<bool> _cyclic{true};
    bool _deleting_announced = false;
    // Device -> its channels' curves. The lists change under their device's
    // lock; the map itself under _devices_lock (after the device lock).
    std::map<varn::device*, QList<gui::chart::series*>> _devices;
    mutable std::mutex _devices_lock;
    // Platforms that raise the context menu at the press (X11) have it wait
    // here for the release, which decides whether the click moved.
    bool _right_pressed = false;
    std::optional<std::pair<QPoint, QPoint>> _pending_menu;
};

} // namespace varn::gui::chart
