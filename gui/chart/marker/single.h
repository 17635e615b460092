#pragma once

#include "gui/chart/chart_line.h"

#include "chart/instrument/instrument.h"

#include <QtXml/QDomElement>

namespace varn::gui::chart {
class axis_y;
}

namespace varn::gui::chart::marker {

// A marker: a movable vertical line on the chart's marker series that reads
// the curves of its y axis (every curve when it sits on the chart's own
// hidden axis). Wherever it goes it asks the chart where it may stand
// (get_nearest_x). It announces its end once with deleting().
class VARN_GUI_EXPORT single : public ::chart::instrument::instrument
{
    Q_OBJECT

public:
    // s: the chart's marker series; dark: white instead of black.
    single(::chart::series::series* s, gui::chart::axis_y* axis, bool dark);
    ~single() override;

public Q_SLOTS:
    virtual void set_pos(double x);
    virtual double pos() const;
    virtual bool contains(const QPointF& p) const;
    virtual void set_idx(int i);
    virtual void set_width(double w);
    virtual double width() const;
    virtual void save(QDomElement& element);
    virtual void load(const QDomElement& element);
    virtual void set_theme(bool dark);
    virtual void set_axis(gui::chart::axis_y* axis);
    virtual void line_moved();
    virtual void set_color(QColor color);
    void emit_deleting();

public:
    int idx() const { return _idx; }
    gui::chart::axis_y* axis() const { return _axis; }
    // x in widget pixels; the chart's x axis turns it into a value.
    void set_widget_pos(int x);
    void update_pos();

Q_SIGNALS:
    void get_nearest_x(qreal& x, varn::gui::chart::chart_line::pos_behaviors mode);
    void position_changed();
    void idx_changed();
    void deleting();
    void color_changed();

protected:
    chart_line* _line;
    int _idx = -1;
    gui::chart::axis_y* _axis;
    bool _deleting_announced = false;
};

} // namespace varn::gui::chart::marker
