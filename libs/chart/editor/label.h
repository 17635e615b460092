#pragma once

#include "chart/chart_export.h"

#include <QtGui/QColor>
#include <QtWidgets/QGraphicsTextItem>

namespace chart::editor {

// A value shown at an end of an axis that the user can edit in place: a
// click starts editing, Enter or Return takes the typed number
// (value_entered), Escape or leaving the field restores the shown value.
class CHART_EXPORT label : public QGraphicsTextItem
{
    Q_OBJECT

public:
    explicit label(QGraphicsItem* parent);

    // Off: the label only shows its value and takes no clicks.
    virtual void set_editable(bool on);
    bool is_editable() const { return _editable; }
    bool is_editing() const { return _editing; }

    QColor color() const { return defaultTextColor(); }
    void set_color(const QColor& color);
    QColor background() const { return _background; }
    void set_background(const QColor& color);

    // Shows the value with prec significant digits; ignored while editing,
    // so a redraw never overwrites what the user is typing.
    void set_value(double value, int prec);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

Q_SIGNALS:
    void value_entered(double value);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void begin_edit();
    void end_edit();

    QColor _background = Qt::white;
    QString _shown;
    bool _editable = true;
    bool _editing = false;
};

} // namespace chart::editor
