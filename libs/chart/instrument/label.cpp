/*
 * Draws a point's text from its own text document. The bounding rectangle starts at the point's
 * widget position and has the size that the document's default font gives the plain text. shape()
 * is that same rectangle, so the whole text takes clicks.
 */
#include "chart/instrument/label.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QTextDocument>

namespace chart::instrument::primitive {

label::label(::chart::series::series* series)
    : point(series)
    , _document(new QTextDocument(this))
{
}

QString label::text() const
{
    return _document->toPlainText();
}

void label::set_text(const QString& text)
{
    // This is announced before the text changes, because the bounding size follows the text.
    prepareGeometryChange();
    _document->setPlainText(text);
}

QRectF label::boundingRect() const
{
    if (!parent_series())
        return {};
    return QRectF(widget_pos(), QFontMetricsF(_document->defaultFont()).size(0, text()));
}

void label::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setPen(_pen);
    painter->setFont(_document->defaultFont());
    painter->drawText(boundingRect(), Qt::AlignLeft | Qt::AlignTop, text());
}

QPainterPath label::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

} // namespace chart::instrument::primitive
