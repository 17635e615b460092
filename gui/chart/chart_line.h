#pragma once

#include "gui/gui_export.h"

#include "chart/instrument/line.h"

namespace varn::gui::chart {

// A movable straight line, vertical (at an x value) or horizontal (at a y
// value), that markers and the views' position and range lines are built
// from. Wherever it is put or dragged, it asks its chart where it may stand
// (get_nearest_x, answered synchronously) and stands there.
class VARN_GUI_EXPORT chart_line : public ::chart::instrument::primitive::line
{
    Q_OBJECT

public:
    enum pos_behaviors
    {
        snap_to_sample = 0,
        clamp_to_range = 1,
    };
    Q_ENUM(pos_behaviors)

    // Qt::Vertical makes a vertical line; any other value a horizontal one.
    chart_line(::chart::series::series* s, Qt::Orientation orientation);

    // The x of a vertical line, the y of a horizontal one.
    double pos() const;
    pos_behaviors pos_behavior() const { return _behavior; }
    void set_pos_behavior(pos_behaviors behavior);
    virtual void set_pos(double value);
    void set_width(double width);
    double width() const { return _pen.widthF(); }
    Qt::Orientation orientation() const { return _orientation; }

Q_SIGNALS:
    void get_nearest_x(qreal& x, varn::gui::chart::chart_line::pos_behaviors mode);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    void span(double value);

    pos_behaviors _behavior = snap_to_sample;
    const Qt::Orientation _orientation;
};

} // namespace varn::gui::chart
