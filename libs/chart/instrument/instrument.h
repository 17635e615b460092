#pragma once

#include "chart/chart_export.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtGui/QColor>

namespace chart::series {
class series;
}

namespace chart::instrument {

namespace primitive {
class primitive;
}

// A tool drawn on a series (a marker, a band, a range box): a set of
// primitives it owns and shows, moves and recolours together.
//
// Placing: a widget in the placing tool mode feeds the newest instrument
// while it is not complete: draw(point) on every pointer move, add_point
// (point) on every click, points in axis units. An instrument ends the
// placing by calling complete(); both operations are empty here.
class CHART_EXPORT instrument : public QObject
{
    Q_OBJECT

public:
    explicit instrument(::chart::series::series* series);
    // Deletes the primitives it still owns.
    ~instrument() override;

    ::chart::series::series* parent_series() const;

    // Takes ownership of p and draws it on the instrument's series. With
    // follow_color, p takes the instrument's colour now and at every
    // set_color; without, it keeps its own pen.
    void add(primitive::primitive* p, bool follow_color);
    // Gives p back to the caller (not deleted) and takes it off the chart.
    void remove(primitive::primitive* p);
    const QList<primitive::primitive*>& primitives() const { return _primitives; }

    QColor color() const { return _color; }
    void set_color(const QColor& color);
    bool is_visible() const { return _visible; }
    bool is_complete() const { return _complete; }

public Q_SLOTS:
    virtual void add_point(const QPointF& point);
    virtual void draw(const QPointF& point);
    // Moves every primitive onto another series.
    virtual void set_series(::chart::series::series* series);
    // Ends the placing.
    virtual void complete();
    // A primitive (the sender) was dragged; nothing here.
    virtual void slot_primitive_moved();
    // Hook for a context menu at a global position; the library opens none.
    virtual void slot_menu_popup(const QPoint& global_pos);
    // Shows or hides every primitive.
    virtual void set_visible(bool visible);

protected:
    QPointer<::chart::series::series> _series;
    QList<primitive::primitive*> _primitives;
    QList<primitive::primitive*> _colored;
    QColor _color = Qt::black;
    bool _visible = true;
    bool _complete = false;
};

} // namespace chart::instrument
