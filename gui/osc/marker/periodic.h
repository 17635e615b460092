#pragma once

#include "gui/chart/marker/single.h"

#include <vector>

namespace varn::gui::osc::marker {

// A comb of equally spaced vertical lines; its value on a curve of its axis
// is the spacing (the period, in seconds). Element 0 of the lines is the
// marker's own line, the others are lines it made. The two end lines are
// element 0 and the last one; the left end is the one with the smaller x
// (the last one when both stand at one x). Every line is kept inside the x
// extent of the curves of the marker's axis.
//
// Dragging an inner line moves the whole comb; dragging an end line
// spreads the comb anew between the ends. Placed with the mouse: before
// the first click both ends follow the pointer, then only the last line;
// the second click ends the placing.
//
// The revolution-synchronous view derives its own class name from it; the
// class name is the "type" a workspace stores.
class VARN_GUI_EXPORT periodic : public gui::chart::marker::single
{
    Q_OBJECT

public:
    // More lines would only slow the chart down; a larger count is cut to
    // this.
    static constexpr int max_count = 1000;

    periodic(::chart::series::series* marker_series, gui::chart::axis_y* axis, bool dark);
    ~periodic() override;

    void add_point(const QPointF& point) override;
    void draw(const QPointF& point) override;
    void set_pos(double x) override;
    double pos() const override;
    void set_idx(int i) override;
    double value_at(gui::chart::series* c) override;
    void save(QDomElement& element) override;
    void load(const QDomElement& element) override;
    QJsonObject to_json() override;
    void from_json(const QJsonObject& object) override;

    int count() const { return int(_lines.size()); }
    double period() const;
    // Ignored when |p| <= 1e-9 or not finite; a negative p turns the comb
    // over at its left end.
    void set_period(double p);
    // Ignored below 2; cut to max_count.
    void set_count(int n);
    // The x of every line in vector order.
    std::vector<double> positions() const;

public Q_SLOTS:
    void line_moved() override;
    void set_label_pos() override;

private:
    gui::chart::marker::line* left_end() const;
    gui::chart::marker::line* right_end() const;
    void add_line(double x);
    // Both ends and the inner lines from the left end's x at `step`.
    void spread(double left, double step);
    void apply(double period, int count);

    int _clicks = 0;
    std::vector<gui::chart::marker::line*> _lines;
};

} // namespace varn::gui::osc::marker
