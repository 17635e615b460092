#pragma once

#include "chart/chart_export.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtWidgets/QGraphicsView>

class QGraphicsRectItem;

namespace chart {

class axis;
class axis_horz;
class axis_vert;
class zooming_tool;

namespace series {
class series;
}
namespace instrument {
class instrument;
}

// A chart: a QGraphicsView whose scene coordinates are its viewport pixels
// (no view transform, no scroll bars, no scene index; the whole viewport is
// repainted, once per turn of the event loop however many items asked).
// It lays out one horizontal axis over the plot and the vertical axes in
// their bands, and keeps ordered lists of curves, further axes and
// instruments.
//
// Ownership: the widget owns its two constructor axes and deletes, at its
// own end, whatever is still in its lists; add takes an object in, remove
// hands it back to the caller without deleting it. An object deleted
// elsewhere leaves the lists by itself.
//
// Gestures, only while the interaction flag is on and the tool mode is
// tool_normal: a left drag draws a rubber band that zooms the x axis (by
// its width) and the vertical axis under the press (by its height), after
// push_axes; the wheel scales the x axis over the plot and the x strip, a
// vertical axis over its label strip; a middle drag pans both within their
// boundaries; Backspace or Ctrl+Z undoes the last zoom. A press and release
// within two pixels is a click, never a drag, also for items: presses that
// an item takes (a primitive, a value editor) belong to the item, which
// moves only once the pointer has left that distance. In tool_placing the newest
// incomplete instrument is fed instead: draw_instrument on every move,
// add_instrument on every left click. The widget opens no context menu.
class CHART_EXPORT widget : public QGraphicsView
{
    Q_OBJECT

public:
    enum tool_modes {
        tool_placing = 0,  // the newest instrument is being placed
        tool_normal = 1,   // gestures zoom and pan
    };

    // Null axes are replaced by new default ones.
    widget(QWidget* parent, axis_horz* axis_x, axis_vert* axis_y);
    ~widget() override;

    axis_horz* axis_x() const { return _axis_x; }
    axis_vert* axis_y() const { return _axis_y; }

    virtual void add(series::series* curve);
    virtual void remove(series::series* curve);
    virtual void add(axis* further_axis);
    virtual void remove(axis* further_axis);
    virtual void add(instrument::instrument* tool);
    virtual void remove(instrument::instrument* tool);

    const QList<series::series*>& curves() const { return _series; }
    const QList<axis*>& axes() const { return _axes; }
    const QList<instrument::instrument*>& instruments() const { return _instruments; }
    // The two own axes, then the further ones.
    QList<axis*> all_axes() const;

    bool is_interactive() const { return _interactive; }
    void set_interactive(bool on) { _interactive = on; }
    int tool_mode() const { return _tool_mode; }
    void set_tool_mode(int mode) { _tool_mode = mode; }
    zooming_tool* zoom_tool() const { return _zoom; }

    // The first visible vertical axis whose area contains the widget point.
    axis_vert* vertical_axis_at(const QPointF& p) const;
    // Places every axis again (after a resize, a new axis, set_pos).
    void update_layout();

public Q_SLOTS:
    // fit_axis for every axis, horizontal ones first (fixed axes skipped).
    void fit_all();

protected:
    // Fits one axis to the visible curves on it: the x extent of their
    // points, or the y extent of the points within their x axis' range;
    // kept within the boundaries; unchanged when no curve has points.
    virtual void fit_axis(axis* a);
    // A left click while placing: the point, in the placing instrument's
    // axis units, goes to its add_point; the tool mode returns to
    // tool_normal once it is complete.
    virtual void add_instrument(const QPointF& widget_pos);
    // A pointer move while placing: the point goes to the instrument's draw.
    virtual void draw_instrument(const QPointF& widget_pos);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

    // The newest instrument while placing and it is not complete, else null.
    instrument::instrument* placing_instrument() const;
    QPointF instrument_point(instrument::instrument* tool, const QPointF& widget_pos) const;

    QList<series::series*> _series;
    QList<axis*> _axes;
    QList<instrument::instrument*> _instruments;
    bool _interactive = true;
    int _tool_mode = tool_normal;
    // The rubber band: visible while a zoom rectangle is being dragged.
    QGraphicsRectItem* _overlay;

private:
    enum gestures { no_gesture, item_gesture, band_gesture, pan_gesture, click_gesture };

    void track(QObject* object);
    void forget(QObject* object);
    QRectF band_rect(const QPointF& to) const;
    void zoom_to(const QRectF& band);
    void pan_to(const QPointF& to);

    axis_horz* _axis_x;
    axis_vert* _axis_y;
    zooming_tool* _zoom;
    gestures _gesture = no_gesture;
    // The pointer left the click distance since the press.
    bool _moved = false;
    Qt::MouseButton _press_button = Qt::NoButton;
    QPointF _press;
    QPointer<axis_vert> _press_axis;
    // Scaled ranges at the press of a pan.
    double _pan_x0 = 0.0, _pan_x1 = 0.0, _pan_y0 = 0.0, _pan_y1 = 0.0;
};

} // namespace chart
