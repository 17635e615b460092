#pragma once

#include "chart/chart_export.h"

#include <QtCore/QLineF>
#include <QtCore/QList>
#include <QtGui/QColor>
#include <QtWidgets/QGraphicsObject>

#include <atomic>
#include <vector>

class QFontMetricsF;
class QGraphicsProxyWidget;

namespace chart {

namespace editor {
class label;
}

// An axis of a chart widget: the visible range, the outer boundaries of
// zooming and panning, the scale (linear or logarithmic) and the mapping
// between values and widget pixels. Scene coordinates are viewport pixels,
// so "widget" positions are scene positions.
//
// The item covers the axis' whole area: a horizontal axis the plot area and
// the label strip below it, a vertical axis its band of the plot and the
// label strip left of it. It paints ticks, labels, the grid and the title,
// and carries two value editors (minimum and maximum) at its ends.
class CHART_EXPORT axis : public QGraphicsObject
{
    Q_OBJECT

public:
    enum scales { linear = 0, logarithmic = 1 };
    enum orients { horizontal = 0, vertical = 1 };
    // The integer argument of set_range and set_boundaries.
    enum range_modes {
        as_given = 0,           // set_range: the range as given; set_boundaries: the range stays
        within_boundaries = 1,  // the range is moved, then cut, into the boundaries
    };

    ~axis() override;

    double min() const { return _min; }
    double max() const { return _max; }
    double range() const { return _max - _min; }
    // The same in the axis' scale (log10 of the values on a logarithmic
    // axis), in which series keep their paint points.
    double min_scaled() const { return _smin; }
    double max_scaled() const { return _smin + _srange; }
    double range_scaled() const { return _srange; }
    double lower_boundary() const { return _lower; }
    double upper_boundary() const { return _upper; }

    // Sets the visible range and emits signal_range_changed() once, unless
    // quiet. Ends that are not finite leave the axis unchanged; reversed
    // ends are swapped; equal ends are widened; on a logarithmic axis
    // non-positive ends are raised (see set_scale).
    virtual void set_range(double min, double max, int mode, bool quiet);
    // The whole boundary range (an infinite boundary keeps that end).
    void set_range(int mode, bool quiet);
    // The limits of zooming, panning and fitting (infinite by default: no
    // limit). With within_boundaries the range is also moved into them.
    void set_boundaries(double lower, double upper, int mode);

    int get_scale() const { return _scale.load(std::memory_order_relaxed); }
    // 0 linear, 1 logarithmic. Switching to logarithmic raises a
    // non-positive minimum to the positive lower boundary, else to a
    // millionth of the maximum.
    void set_scale(int scale);

    // A value in the axis' scale. Safe from any thread: the scale is atomic.
    // Non-positive values on a logarithmic axis map to log10 of the smallest
    // normal double.
    double get_paint_value(double value) const
    {
        return get_scale() == linear ? value : log_paint_value(value);
    }
    // The inverse of get_paint_value.
    double get_value(double paint_value) const;

    double map_to_widget(double value) const { return map_scaled_to_widget(get_paint_value(value)); }
    double map_from_widget(double pixel) const { return get_value(map_widget_to_scaled(pixel)); }
    // The mapping in scale space, linear: pixel = p0 + (scaled - s0) * k.
    // Painting takes it once per paint and maps with exactly this formula,
    // so a point drawn by a series sits where map_to_widget puts its value.
    struct mapping
    {
        double p0;
        double s0;
        double k;
        double operator()(double scaled) const { return p0 + (scaled - s0) * k; }
    };
    mapping scaled_mapping() const { return {_p0, _smin, _len / _srange}; }
    double map_scaled_to_widget(double scaled) const { return scaled_mapping()(scaled); }
    double map_widget_to_scaled(double pixel) const { return _smin + (pixel - _p0) / _len * _srange; }

    // Zooms around the widget point (its x on a horizontal axis, its y on a
    // vertical one): the value under it stays, the range is multiplied by
    // factor and kept within the boundaries.
    void scale(const QPointF& point, double factor);

    int orient() const { return _orient; }
    // Significant digits of the value editors and labels. Setting it (even
    // to the same value) asks for one redraw of the chart, coalesced with
    // every other request of the same turn of the event loop.
    int prec() const { return _prec; }
    void set_prec(int prec);

    QString title() const { return _title; }
    void set_title(const QString& title);
    QColor color() const { return _color; }
    void set_color(const QColor& color);
    bool is_visible_grid() const { return _grid; }
    void set_visible_grid(bool on);

    // Share of the plot height (0 top, 1 bottom) of a vertical axis' band,
    // for axes stacked one above the other; (0, 1) by default.
    void set_pos(double from, double to);
    double pos_from() const { return _from; }
    double pos_to() const { return _to; }

    // The widget's layout places the axis: r is its whole area in widget
    // pixels. The base takes the geometry and places the value editors and
    // the proxy widgets.
    virtual void set_widget_pos(QWidget* widget, const QRectF& r);
    // The part of the plot area this axis spans.
    QRectF plot_rect() const { return _plot; }

    QRectF boundingRect() const override { return _rect; }
    // The axis line, the ticks with their labels (those that would cover a
    // value editor are left out), the grid and the title.
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Room the labels need beside the plot (vertical axes, left of it) and
    // below it (horizontal axes).
    static double strip_width(const QFontMetricsF& fm);
    static double strip_height(const QFontMetricsF& fm);

Q_SIGNALS:
    void signal_range_changed();

protected:
    explicit axis(int orient);

    // Text fitted into box (elided when too long), aligned by align, in
    // color: for legends and notes drawn over the plot.
    void draw_label(QPainter* painter, const QRectF& box, int align, const QString& text,
                    const QColor& color) const;
    // Tick values inside the range, about one per spacing pixels; step is
    // their distance (0 for decades of a logarithmic axis).
    std::vector<double> ticks(double spacing, double& step) const;
    QString label_text(double value, double step) const;
    // Asks the chart for one redraw (coalesced by the scene).
    void redraw();
    // Where plot_rect lies inside the whole area r.
    virtual QRectF plot_part(const QRectF& r, const QFontMetricsF& fm) const = 0;
    virtual void place_editors() = 0;

    // What the orientations paint differently.
    struct tick_geometry
    {
        QLineF grid;
        QLineF mark;
        QRectF label;
        int align;
    };
    virtual double tick_spacing() const = 0;
    virtual QLineF axis_line() const = 0;
    virtual tick_geometry tick_at(double pixel, double label_width, const QFontMetricsF& fm) const = 0;
    virtual void paint_title(QPainter* painter, const QFontMetricsF& fm) const = 0;
    // Takes the pixel mapping from the plot rectangle and the direction.
    void update_mapping();
    void place_proxies(QPointF start, double direction);

    QString _title;
    QColor _color = Qt::black;
    editor::label* _editor_min;
    editor::label* _editor_max;
    // Proxy widgets that derived axes put on the axis; placed in a row by
    // set_widget_pos (hidden ones are skipped).
    QList<QGraphicsProxyWidget*> _proxies;
    // On: range, boundary and scale changes redraw the chart at once. Off:
    // they wait for the next redraw.
    bool _immediate_update = true;
    // Vertical axes: 0 values grow upward, 1 downward.
    int _direction = 0;

private:
    static double log_paint_value(double value);
    void update_scaled();
    void update_editors();
    void clamp(double& min, double& max) const;
    void fix_for_scale(double& min, double& max) const;

    const int _orient;
    double _min = 0.0;
    double _max = 1.0;
    double _lower;
    double _upper;
    std::atomic<int> _scale{linear};
    double _smin = 0.0;
    double _srange = 1.0;
    int _prec = 6;
    bool _grid = true;
    double _from = 0.0;
    double _to = 1.0;
    QRectF _rect;
    QRectF _plot;
    // Mapping: pixel of the minimum and signed pixel length of the range.
    double _p0 = 0.0;
    double _len = 100.0;
};

} // namespace chart
