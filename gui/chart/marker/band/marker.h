#pragma once

#include "gui/chart/marker/single.h"

#include <QtCore/QStringList>

#include <vector>

namespace varn::gui::chart::marker::band {

class body;

// A marker of an x range: two marker lines with a tinted body between them
// that shows the marker's number; the label stands centred over the body.
// The views derive their band markers from it and say which quantities
// they compute over [left(), right()] (value_types, value_at); the value
// type is the chosen one's index.
//
// Placed by code (set_pos, set_left, set_right, set_band_width) or by the
// chart's placing tool: before the first click both lines follow the
// pointer, then only the second, and the second click completes it.
class VARN_GUI_EXPORT marker : public gui::chart::marker::single
{
    Q_OBJECT

public:
    // s: the chart's marker series.
    marker(::chart::series::series* s, gui::chart::axis_y* axis, bool dark);
    ~marker() override;

    void add_point(const QPointF& point) override;
    void draw(const QPointF& point) override;
    bool contains(const QPointF& p) const override;
    void set_idx(int i) override;
    void set_width(double w) override;
    void save(QDomElement& element) override;
    void load(const QDomElement& element) override;
    QJsonObject to_json() override;
    void from_json(const QJsonObject& object) override;
    void set_axis(gui::chart::axis_y* axis) override;

    // The left line is the one at the smaller position; of two lines at
    // one x, set_left and set_right move the second, set_band_width the
    // first.
    virtual void set_left(double x);
    virtual void set_right(double x);
    virtual void set_band_width(double w);
    // The names of the quantities the marker computes, in index order.
    virtual QStringList value_types() const = 0;

public Q_SLOTS:
    // The body places the label.
    void set_label_pos() override;
    // centre: the x (pixels) of the body's number.
    void set_label_pos1(double centre);
    void set_type(int type);

public:
    double left() const;
    double right() const;
    double band_width() const;
    int value_type() const { return _value_type; }

protected:
    // A work buffer for the values of a curve over the band.
    std::vector<double> _values;

private:
    void redraw_body();

    gui::chart::marker::line* _second;
    band::body* _body;
    int _value_type = 0;
    int _clicks = 0;
};

} // namespace varn::gui::chart::marker::band
