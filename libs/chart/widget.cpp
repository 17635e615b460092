/*
 * Lays a chart out in its viewport and turns mouse, wheel and key input into zooming, panning and
 * instrument placing. update_layout derives the plot rectangle from the font's axis strips, hands
 * each axis its widget rectangle and asks every curve to update its geometry; fit_axis sets an
 * axis range from the curves' ranges. Mouse input is a small state machine: the press picks a
 * gesture (click, item, band or pan) and records the point, button and vertical axis; moves follow
 * it and the release finishes it. The destroyed signal keeps the lists of curves, further axes and
 * instruments in step with object lifetimes.
 */
#include "chart/widget.h"

#include "chart/axis_horz.h"
#include "chart/axis_vert.h"
#include "chart/instrument/instrument.h"
#include "chart/series/series.h"
#include "chart/zooming_tool.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QHelpEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QGraphicsRectItem>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QToolTip>

#include <cmath>
#include <limits>
#include <utility>

namespace chart {

namespace {

// A press and release closer than this (pixels, each direction) is a click.
constexpr double click_distance = 2.0;
// A rubber band narrower than this zooms nothing in that direction.
constexpr double band_minimum = 3.0;
// Wheel: the range shrinks by this factor per notch forward.
constexpr double wheel_factor = 1.1;
// Space kept free right of the plot, in pixels.
constexpr double right_margin = 10.0;

// Only a vertical axis can be fixed; a horizontal one never counts as fixed.
bool is_fixed(const axis* a)
{
    auto* vertical = qobject_cast<const axis_vert*>(a);
    return vertical && vertical->is_fixed();
}

template <class T>
void forget_in(QList<T*>& list, QObject* gone)
{
    // Only the address is compared: the object is already gone.
    list.removeIf([gone](T* item) { return static_cast<QObject*>(item) == gone; });
}

} // namespace

widget::widget(QWidget* parent, axis_horz* axis_x, axis_vert* axis_y)
    : QGraphicsView(parent)
    , _overlay(new QGraphicsRectItem)
    , _axis_x(axis_x ? axis_x : new axis_horz)
    , _axis_y(axis_y ? axis_y : new axis_vert)
    , _zoom(new zooming_tool(this))
{
    auto* scene = new QGraphicsScene(this);
    // With no anchors and the scene rect set to the viewport in update_layout, scene coordinates
    // stay viewport pixels.
    scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    setScene(scene);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);

    scene->addItem(_axis_x);
    scene->addItem(_axis_y);
    // The rubber band sits above every other item; its pen width 0 is cosmetic, one pixel wide.
    _overlay->setZValue(std::numeric_limits<double>::max());
    _overlay->setPen(QPen(QColor(128, 128, 128), 0, Qt::DashLine));
    _overlay->setBrush(QColor(128, 128, 128, 60));
    _overlay->hide();
    scene->addItem(_overlay);
    // Places the own axes now; resizes and axis adds or removals call this again.
    update_layout();
}

widget::~widget()
{
    // Nothing reaches this widget's slots while its lists are emptied: the
    // derived parts are gone already.
    auto release = [this](auto& list) {
        // Each list is emptied before its objects are deleted, and destroyed is disconnected
        // first, so forget never runs for them.
        const auto owned = std::exchange(list, {});
        for (auto* object : owned) {
            disconnect(object, nullptr, this, nullptr);
            delete object;
        }
    };
    release(_instruments);
    release(_series);
    release(_axes);
    // The own axes are not in the lists; the overlay and other items still in the scene go with
    // the scene, which deletes its items.
    disconnect(_axis_x, nullptr, this, nullptr);
    disconnect(_axis_y, nullptr, this, nullptr);
    delete _axis_y;
    delete _axis_x;
    delete _zoom;
    delete scene();
}

void widget::add(series::series* curve)
{
    if (!curve || _series.contains(curve))
        return;
    _series.append(curve);
    // An item already in this scene is not added again; update_geometry fits the curve to the
    // current layout.
    if (curve->scene() != scene())
        scene()->addItem(curve);
    curve->update_geometry();
    track(curve);
}

void widget::remove(series::series* curve)
{
    if (!_series.removeOne(curve))
        return;
    // Without this disconnect a later deletion of the curve would still reach forget; the curve is
    // not deleted, the caller owns it again.
    disconnect(curve, &QObject::destroyed, this, nullptr);
    if (curve->scene() == scene())
        scene()->removeItem(curve);
}

void widget::add(axis* further_axis)
{
    // The own two axes are refused, as all_axes lists them separately, and so are duplicates.
    if (!further_axis || further_axis == _axis_x || further_axis == _axis_y || _axes.contains(further_axis))
        return;
    _axes.append(further_axis);
    if (further_axis->scene() != scene())
        scene()->addItem(further_axis);
    track(further_axis);
    update_layout();
}

void widget::remove(axis* further_axis)
{
    if (!_axes.removeOne(further_axis))
        return;
    disconnect(further_axis, &QObject::destroyed, this, nullptr);
    if (further_axis->scene() == scene())
        scene()->removeItem(further_axis);
    update_layout();
}

void widget::add(instrument::instrument* tool)
{
    if (!tool || _instruments.contains(tool))
        return;
    _instruments.append(tool);
    track(tool);
}

void widget::remove(instrument::instrument* tool)
{
    if (_instruments.removeOne(tool))
        disconnect(tool, &QObject::destroyed, this, nullptr);
}

QList<axis*> widget::all_axes() const
{
    QList<axis*> all{_axis_x, _axis_y};
    all.append(_axes);
    return all;
}

axis_vert* widget::vertical_axis_at(const QPointF& p) const
{
    // Walks all_axes order, so the primary vertical axis wins over further ones where areas
    // overlap.
    for (axis* a : all_axes())
        if (a->orient() == axis::vertical && a->isVisible() && a->boundingRect().contains(p))
            return static_cast<axis_vert*>(a);
    return nullptr;
}

void widget::update_layout()
{
    const QSize size = viewport()->size();
    scene()->setSceneRect(0, 0, size.width(), size.height());
    const QFontMetricsF fm(font());
    const double left = axis::strip_width(fm);
    const double bottom = axis::strip_height(fm);
    const double top = std::ceil(fm.height() / 2) + 4.0;
    // Example: a 400 x 300 viewport, strips 50 wide and 30 high and a font 15 high give top = 12
    // and plot (50, 12, 340 x 258); the 1-pixel minimum keeps a tiny viewport from a negative
    // size.
    const QRectF plot(left, top, std::max(size.width() - left - right_margin, 1.0),
                      std::max(size.height() - top - bottom, 1.0));
    for (axis* a : all_axes()) {
        if (a->orient() == axis::horizontal) {
            // The horizontal axis covers the plot plus the strip below it for its labels.
            a->set_widget_pos(this, QRectF(plot.left(), plot.top(), plot.width(), plot.height() + bottom));
        } else {
            // pos_from and pos_to are fractions of the plot height: 0 to 0.5 on the plot above
            // gives a band from y 12 to 141, reaching from the left edge to the plot's right edge.
            const double from = plot.top() + a->pos_from() * plot.height();
            const double to = plot.top() + a->pos_to() * plot.height();
            a->set_widget_pos(this, QRectF(0, from, plot.right(), std::max(to - from, 1.0)));
        }
    }
    for (series::series* curve : std::as_const(_series))
        curve->update_geometry();
    scene()->update();
}

void widget::fit_all()
{
    const QList<axis*> axes = all_axes();
    // Horizontal axes go first because a vertical fit reads each curve's current x range.
    for (axis* a : axes)
        if (a->orient() == axis::horizontal)
            fit_axis(a);
    for (axis* a : axes)
        if (a->orient() == axis::vertical && !is_fixed(a))
            fit_axis(a);
}

void widget::fit_axis(axis* a)
{
    // Starts from the empty interval (+inf, -inf) that the curves' ranges widen.
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    bool counted = false;
    for (series::series* curve : std::as_const(_series)) {
        if (!curve->isVisible())
            continue;
        if (a->orient() == axis::horizontal) {
            if (curve->axis_x() != a)
                continue;
            // The y limits filled by get_ranges are discarded; only the x extent fits a horizontal
            // axis.
            double y_lo = lo;
            double y_hi = hi;
            counted |= curve->get_ranges(lo, hi, y_lo, y_hi);
        } else {
            if (curve->axis_y() != a || !curve->axis_x())
                continue;
            // Curves without an x axis are skipped because the y extent is taken only over points
            // inside that axis' min..max.
            counted |= curve->get_range_y(curve->axis_x()->min(), curve->axis_x()->max(), lo, hi);
        }
    }
    // With nothing counted the axis keeps its range instead of receiving the infinite interval.
    if (counted)
        a->set_range(lo, hi, axis::within_boundaries, false);
}

instrument::instrument* widget::placing_instrument() const
{
    // Only the newest instrument, the last in the list, is placed; once complete, placing yields
    // null.
    if (_tool_mode != tool_placing || _instruments.isEmpty() || _instruments.back()->is_complete())
        return nullptr;
    return _instruments.back();
}

QPointF widget::instrument_point(instrument::instrument* tool, const QPointF& widget_pos) const
{
    series::series* curve = tool->parent_series();
    // Without a curve or either of its axes the point is (0, 0).
    if (!curve || !curve->axis_x() || !curve->axis_y())
        return {};
    return {curve->axis_x()->map_from_widget(widget_pos.x()), curve->axis_y()->map_from_widget(widget_pos.y())};
}

void widget::add_instrument(const QPointF& widget_pos)
{
    instrument::instrument* tool = placing_instrument();
    if (!tool)
        return;
    tool->add_point(instrument_point(tool, widget_pos));
    // Placing ends with the point that completes it; the next left press is a normal gesture.
    if (tool->is_complete())
        _tool_mode = tool_normal;
}

void widget::draw_instrument(const QPointF& widget_pos)
{
    if (instrument::instrument* tool = placing_instrument())
        tool->draw(instrument_point(tool, widget_pos));
}

void widget::mousePressEvent(QMouseEvent* event)
{
    // Every press resets the gesture and moved flag; move and release judge against this point and
    // button.
    _press = event->position();
    _press_button = event->button();
    _gesture = no_gesture;
    _moved = false;
    // Placing with nothing left to place (the instrument went or completed
    // elsewhere) ends the placing.
    if (_tool_mode == tool_placing && !placing_instrument())
        _tool_mode = tool_normal;
    if (placing_instrument()) {
        // While placing only a left press can become a click; every press is accepted so items and
        // zooming never see it.
        if (event->button() == Qt::LeftButton)
            _gesture = click_gesture;
        event->accept();
        return;
    }
    QGraphicsView::mousePressEvent(event);
    // An item that took the grab owns the gesture; the widget only holds it still within the click
    // distance.
    if (scene()->mouseGrabberItem()) {
        _gesture = item_gesture;
        return;
    }
    // With the zoom tool inactive the press is left to the base class alone.
    if (!_zoom->is_active())
        return;
    _press_axis = vertical_axis_at(_press);
    // A fixed vertical axis is neither zoomed nor panned, so the press counts as off any vertical
    // axis.
    if (_press_axis && _press_axis->is_fixed())
        _press_axis = nullptr;
    if (event->button() == Qt::LeftButton) {
        _gesture = band_gesture;
    } else if (event->button() == Qt::MiddleButton) {
        _gesture = pan_gesture;
        // A pan keeps the scaled ranges at the press; pan_to always offsets from these.
        _pan_x0 = _axis_x->min_scaled();
        _pan_x1 = _axis_x->max_scaled();
        if (_press_axis) {
            _pan_y0 = _press_axis->min_scaled();
            _pan_y1 = _press_axis->max_scaled();
        }
    } else {
        // Other buttons start no gesture and stay with the base class result.
        return;
    }
    event->accept();
}

void widget::mouseMoveEvent(QMouseEvent* event)
{
    if (placing_instrument()) {
        draw_instrument(event->position());
        event->accept();
        return;
    }
    const QPointF d = event->position() - _press;
    // _moved stays true once set, so returning near the press point still counts as a drag.
    _moved = _moved || std::abs(d.x()) > click_distance || std::abs(d.y()) > click_distance;
    if (_gesture == item_gesture && !_moved) {
        // Not yet a drag: the item stays where it is.
        event->accept();
        return;
    }
    if (_gesture == band_gesture) {
        if (_moved) {
            // The band shows only once the pointer left the click distance, so a plain click never
            // flashes it.
            _overlay->setRect(band_rect(event->position()));
            _overlay->show();
        }
        event->accept();
        return;
    }
    if (_gesture == pan_gesture) {
        pan_to(event->position());
        event->accept();
        return;
    }
    QGraphicsView::mouseMoveEvent(event);
}

void widget::mouseReleaseEvent(QMouseEvent* event)
{
    // A release of another button, or of a press that started no gesture or went to an item, is
    // handled by the base class.
    if (event->button() != _press_button || _gesture == no_gesture || _gesture == item_gesture) {
        _gesture = no_gesture;
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    const gestures gesture = std::exchange(_gesture, no_gesture);
    const QPointF d = event->position() - _press;
    // A click needs both: no move ever left the distance and the release lies within it.
    const bool click = !_moved && std::abs(d.x()) <= click_distance && std::abs(d.y()) <= click_distance;
    // The instrument is checked again because it may have gone or completed since the press.
    if (gesture == click_gesture && click && placing_instrument())
        add_instrument(event->position());
    if (gesture == band_gesture) {
        _overlay->hide();
        // A band released as a click zooms nothing.
        if (!click)
            zoom_to(band_rect(event->position()));
    }
    event->accept();
}

void widget::wheelEvent(QWheelEvent* event)
{
    // angleDelta counts eighths of a degree, 120 per standard notch: one notch forward scales by
    // 1/1.1, about 0.91, two back by 1.21.
    const double steps = event->angleDelta().y() / 120.0;
    if (!_zoom->is_active() || steps == 0.0) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    const QPointF p = event->position();
    axis* target = nullptr;
    axis_vert* vertical = vertical_axis_at(p);
    // A vertical axis is the target only left of its plot, in its label strip; a fixed one falls
    // to the base class without trying the x axis.
    if (vertical && p.x() < vertical->plot_rect().left())
        target = vertical->is_fixed() ? nullptr : vertical;
    else if (_axis_x->isVisible() && _axis_x->boundingRect().contains(p))
        target = _axis_x;
    if (!target) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    target->scale(p, std::pow(wheel_factor, -steps));
    event->accept();
}

void widget::keyPressEvent(QKeyEvent* event)
{
    const bool undo = event->key() == Qt::Key_Backspace || event->matches(QKeySequence::Undo);
    // A focused item keeps Backspace and undo keys; undo applies only while the zoom tool has a
    // stored state.
    if (undo && !scene()->focusItem() && _zoom->is_active() && _zoom->is_undo_possible()) {
        _zoom->undo();
        event->accept();
        return;
    }
    QGraphicsView::keyPressEvent(event);
}

void widget::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    // The base class runs first so the viewport has its new size when the layout reads it.
    update_layout();
}

bool widget::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QString text;
        QRect rect;
        // Newest curve first; the first visible curve that offers a tip shows it, kept while the
        // pointer stays in rect, and consumes the event.
        for (auto curve = _series.crbegin(); curve != _series.crend(); ++curve) {
            if ((*curve)->isVisible() && (*curve)->get_tool_tip(help->pos(), text, rect)) {
                QToolTip::showText(help->globalPos(), text, viewport(), rect);
                return true;
            }
        }
    }
    return QGraphicsView::viewportEvent(event);
}

void widget::track(QObject* object)
{
    // forget drops the object from whichever list holds it; remove disconnects this again.
    connect(object, &QObject::destroyed, this, &widget::forget);
}

void widget::forget(QObject* object)
{
    forget_in(_series, object);
    forget_in(_instruments, object);
    const qsizetype axes = _axes.size();
    forget_in(_axes, object);
    // Only losing an axis changes the layout.
    if (_axes.size() != axes)
        update_layout();
}

QRectF widget::band_rect(const QPointF& to) const
{
    const QRectF plot = _axis_x->plot_rect();
    QRectF limits(plot.left(), plot.top(), plot.width(), plot.height());
    // The band stays inside the plot, and vertically inside the pressed vertical axis' band when
    // there is one; normalized allows dragging in any direction.
    if (_press_axis)
        limits = QRectF(plot.left(), _press_axis->plot_rect().top(), plot.width(), _press_axis->plot_rect().height());
    return QRectF(_press, to).normalized().intersected(limits);
}

void widget::zoom_to(const QRectF& band)
{
    // Each direction zooms on its own: a band 200 wide and 2 high zooms only x, and y zooms only
    // with a pressed vertical axis.
    const bool zoom_x = band.width() >= band_minimum;
    const bool zoom_y = _press_axis && band.height() >= band_minimum;
    if (!zoom_x && !zoom_y)
        return;
    // The axes are saved before any change so the undo key can restore them.
    _zoom->push_axes();
    if (zoom_x)
        _axis_x->set_range(_axis_x->map_from_widget(band.left()), _axis_x->map_from_widget(band.right()),
                           axis::within_boundaries, false);
    if (zoom_y)
        _press_axis->set_range(_press_axis->map_from_widget(band.bottom()),
                               _press_axis->map_from_widget(band.top()), axis::within_boundaries, false);
}

void widget::pan_to(const QPointF& to)
{
    // The ranges at the press move by the distance from the press, so a pan
    // stays exact however many moves it takes.
    auto shift = [](axis* a, double s0, double s1, double from, double now) {
        // The shift is taken and applied in scaled units; get_value turns the shifted ends back
        // into values for set_range.
        const double ds = a->map_widget_to_scaled(from) - a->map_widget_to_scaled(now);
        a->set_range(a->get_value(s0 + ds), a->get_value(s1 + ds), axis::within_boundaries, false);
    };
    shift(_axis_x, _pan_x0, _pan_x1, _press.x(), to.x());
    if (_press_axis)
        shift(_press_axis, _pan_y0, _pan_y1, _press.y(), to.y());
}

} // namespace chart
