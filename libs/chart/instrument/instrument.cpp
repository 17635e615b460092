/*
 * Manages the primitives an instrument owns. add registers each primitive once, moves it onto the
 * instrument's series and, for colour-following ones, applies the current colour. A primitive
 * deleted elsewhere is dropped from both lists through its destroyed signal, and remove hands one
 * back off the chart. The colour, series and visibility setters apply their value to the lists,
 * and the placing and drag slots are empty hooks.
 */
#include "chart/instrument/instrument.h"

#include "chart/instrument/primitive.h"
#include "chart/series/series.h"

namespace chart::instrument {

instrument::instrument(::chart::series::series* series)
    : _series(series)
{
}

instrument::~instrument()
{
    // Works on a copy with both lists emptied, and disconnects each primitive before deleting it,
    // so no destroyed handler touches the lists during destruction.
    const QList<primitive::primitive*> owned = _primitives;
    _primitives.clear();
    _colored.clear();
    for (primitive::primitive* p : owned) {
        disconnect(p, nullptr, this, nullptr);
        delete p;
    }
}

::chart::series::series* instrument::parent_series() const
{
    return _series;
}

void instrument::add(primitive::primitive* p, bool follow_color)
{
    // Null and duplicate adds are ignored, so each primitive gets its connections only once.
    if (!p || _primitives.contains(p))
        return;
    _primitives.append(p);
    if (follow_color) {
        _colored.append(p);
        p->set_color(_color);
    }
    // The call is skipped when the primitive is already on the series, since set_series reparents
    // it and announces a geometry change.
    if (p->parent_series() != _series)
        p->set_series(_series);
    connect(p, &primitive::primitive::signal_moved, this, &instrument::slot_primitive_moved);
    connect(p, &QObject::destroyed, this, [this](QObject* gone) {
        // Only the address is compared: the primitive is already gone.
        auto same = [gone](primitive::primitive* q) { return static_cast<QObject*>(q) == gone; };
        _primitives.removeIf(same);
        _colored.removeIf(same);
    });
}

void instrument::remove(primitive::primitive* p)
{
    if (!_primitives.removeOne(p))
        return;
    _colored.removeOne(p);
    // Dropping every connection also drops the destroyed handler, so a later delete by the caller
    // no longer reaches this instrument.
    disconnect(p, nullptr, this, nullptr);
    p->set_series(nullptr);
}

void instrument::set_color(const QColor& color)
{
    _color = color;
    for (primitive::primitive* p : std::as_const(_colored))
        p->set_color(color);
}

void instrument::add_point(const QPointF&)
{
}

void instrument::draw(const QPointF&)
{
}

void instrument::set_series(::chart::series::series* series)
{
    _series = series;
    for (primitive::primitive* p : std::as_const(_primitives))
        p->set_series(series);
}

void instrument::complete()
{
    _complete = true;
}

void instrument::slot_primitive_moved()
{
}

void instrument::slot_menu_popup(const QPoint&)
{
}

void instrument::set_visible(bool visible)
{
    _visible = visible;
    for (primitive::primitive* p : std::as_const(_primitives))
        p->setVisible(visible);
}

} // namespace chart::instrument
