#pragma once

#include "chart/instrument/point.h"

class QTextDocument;

namespace chart::instrument::primitive {

// Text whose top left corner stands at a point in axis units. The text and
// its font live in a text document (its default font and plain text);
// drawing uses both, so a derived label may draw it its own way.
class CHART_EXPORT label : public point
{
    Q_OBJECT

public:
    explicit label(::chart::series::series* series);

    QString text() const;
    void set_text(const QString& text);
    QTextDocument* document() const { return _document; }

    // The text's own rectangle: at the widget position, of the text's size.
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    QPainterPath shape() const override;

private:
    QTextDocument* _document;
};

} // namespace chart::instrument::primitive
