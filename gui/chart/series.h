#pragma once

#include "gui/gui_export.h"

#include "chart/series/line.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QUuid>
#include <QtXml/QDomElement>

#include <atomic>
#include <iterator>
#include <vector>

namespace varn {
class analog_data;
}

namespace varn::gui::chart {

class update_thread;

// A curve of a chart, bound to one channel or to none: its identity (by
// which saved chart states find it), a name that falls back to the
// channel's, a colour that follows the channel's or is its own, its settings
// and XML forms, and the update thread that writes new blocks into it.
//
// Threads: everything runs in the GUI thread except what a delivering thread
// uses while it holds the channel's device lock: ad(), is_updating(),
// update_thread() and the library's point reads. A derived curve calls
// prepare_for_deletion() first thing in its destructor, so its chart drops
// it (under the device lock) before any of it is torn down.
class VARN_GUI_EXPORT series : public ::chart::series::xy::line
{
    Q_OBJECT

public:
    series(varn::analog_data* ad, ::chart::axis_horz* x_axis, ::chart::axis_vert* y_axis, QObject* owner);
    ~series() override;

public Q_SLOTS:
    virtual QString name() const;
    virtual void set_name(QString name);
    virtual QString ad_unit() const;
    virtual double left() const;
    virtual double right() const;
    virtual void set_tool_tip(QPoint pos);
    virtual void save(QDomElement& element);
    virtual void load(const QDomElement& element);
    virtual QJsonObject settings();
    virtual bool set_setting_value(const QString& key, const QVariant& value);
    virtual double get_y(double x);

protected Q_SLOTS:
    virtual void set_custom_color(int mode);

public Q_SLOTS:
    virtual void set_visible(bool visible);
    void set_color(const QColor& color) override;

public:
    // The writer is stopped first: it never writes through an axis that is
    // going away.
    void set_axis_y(::chart::axis_vert* axis) override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    varn::analog_data* ad() const { return _ad.load(); }
    QUuid id() const { return _id; }
    QObject* parent() const { return _owner; }
    int index_of() const;
    update_thread* updater() const { return _update_thread; }
    int color_mode() const { return _color_mode; }

    // Appends the x (or y) of every point with a <= x <= b, in point order.
    void get_x(double a, double b, std::back_insert_iterator<std::vector<double>> out) const;
    void get_y(double a, double b, std::back_insert_iterator<std::vector<double>> out) const;

    bool is_updating() const { return _updating.load(); }
    void set_updating(bool on) { _updating.store(on); }
    // Recomputes the paint points after an axis changed its scale.
    void update_paint_data();

Q_SIGNALS:
    void deleting();
    void data_changed();
    void name_changed();
    void visible_changed();
    void color_changed();
    void range_x_changed();

protected:
    void prepare_for_deletion();

private Q_SLOTS:
    void set_icolor();
    void prepare_geometry_change();

private:
    template <class Out>
    void copy_range(double a, double b, Out out, bool y) const;

    // Cleared when the channel is destroyed (any thread): read by the
    // delivering thread.
    std::atomic<varn::analog_data*> _ad;
    update_thread* _update_thread;
    std::atomic<bool> _updating{true};
    QObject* _owner;
    QString _name;
    int _color_mode = 1;
    bool _deleting_announced = false;
    QJsonArray _color_mode_items;
    QUuid _id;
};

} // namespace varn::gui::chart
