#pragma once

#include "gui/chart/chart_line.h"

#include "chart/instrument/instrument.h"

#include <QtCore/QJsonObject>
#include <QtXml/QDomElement>

namespace varn::gui::chart {
class axis_y;
class series;
}

namespace varn::gui::chart::marker {

class label;
class line;

// A marker: a movable vertical line on the chart's marker series with a
// number caption, a vertical text label and a cross on every curve it
// reads: the curves of its y axis, every curve when it sits on the chart's
// own hidden axis. Wherever it goes it asks the chart where it may stand
// (get_nearest_x). The chart's values model numbers the markers from left
// to right; captions show the number plus one. It announces its end once
// with deleting(), before any of it is torn down.
//
// The markers of the views derive from it; every operation below may be
// replaced.
class VARN_GUI_EXPORT single : public ::chart::instrument::instrument
{
    Q_OBJECT

public:
    // s: the chart's marker series; dark: white instead of black.
    single(::chart::series::series* s, gui::chart::axis_y* axis, bool dark);
    ~single() override;

    // Placing: a single marker is complete at once, placed by code.
    void add_point(const QPointF& point) override;
    void draw(const QPointF& point) override;
    // A hidden label stays hidden when the marker is shown again.
    void set_visible(bool visible) override;

    virtual void set_pos(double x);
    virtual double pos() const;
    // p in scene (viewport) coordinates.
    virtual bool contains(const QPointF& p) const;
    virtual void set_idx(int i);
    // NaN for a curve the marker does not read, a hidden curve, one with
    // fewer than two points or whose x range does not reach the marker.
    virtual double value_at(gui::chart::series* c);
    virtual void set_width(double w);
    virtual double width() const;
    virtual QString label() const;
    virtual void set_label(QString text);
    virtual bool label_visible() const;
    virtual void set_label_visible(bool visible);
    virtual void save(QDomElement& element);
    virtual void load(const QDomElement& element);
    virtual QJsonObject to_json();
    virtual void from_json(const QJsonObject& object);
    // Only a marker still in the other theme's default colour changes.
    virtual void set_theme(bool dark);
    virtual void set_axis(gui::chart::axis_y* axis);

public Q_SLOTS:
    virtual void line_moved();
    virtual void set_label_pos();
    virtual void set_color(QColor color);
    void emit_deleting();

public:
    int idx() const;
    gui::chart::axis_y* axis() const { return _axis; }
    // x in widget pixels; the chart's x axis turns it into a value.
    void set_widget_pos(int x);
    // Places the marker again where the chart lets it stand now.
    void update_pos();

Q_SIGNALS:
    void get_nearest_x(qreal& x, varn::gui::chart::chart_line::pos_behaviors mode);
    void position_changed();
    void idx_changed();
    void deleting();
    void color_changed();

protected:
    // Puts the line at x (it snaps through the chart) and re-places the
    // label; a marker that moved says so like after a drag.
    void move_line(double x);
    void connect_line(marker::line* l);
    marker::label* text_label() const { return _label; }
    marker::line* first_line() const { return _line; }

private:
    marker::line* _line;
    marker::label* _label;
    int _idx = -1;
    bool _label_shown = true;
    gui::chart::axis_y* _axis;
    bool _deleting_announced = false;
};

} // namespace varn::gui::chart::marker
