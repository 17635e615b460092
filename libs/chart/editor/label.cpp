/*
 * Implements the in-place editable axis-end value. set_value formats the number into _shown and
 * writes it into the item unless an edit is running. A left click on an editable label starts an
 * edit and selects the whole text. Enter ends the edit and emits value_entered only for a finite
 * parsed number, while Escape or losing focus just ends it. end_edit always puts _shown back.
 */
#include "chart/editor/label.h"

#include <QtCore/QLocale>
#include <QtGui/QCursor>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QTextCursor>
#include <QtWidgets/QGraphicsSceneMouseEvent>

#include <cmath>

namespace chart::editor {

label::label(QGraphicsItem* parent)
    : QGraphicsTextItem(parent)
{
    // A one-pixel margin keeps the filled background tight around the text.
    document()->setDocumentMargin(1);
    setCursor(Qt::IBeamCursor);
}

void label::set_editable(bool on)
{
    _editable = on;
    // Turning editing off in the middle of an edit ends it first, which restores the shown value.
    if (!on && _editing)
        end_edit();
    setCursor(on ? Qt::IBeamCursor : Qt::ArrowCursor);
    setAcceptedMouseButtons(on ? Qt::AllButtons : Qt::NoButton);
}

void label::set_color(const QColor& color)
{
    setDefaultTextColor(color);
}

void label::set_background(const QColor& color)
{
    _background = color;
    update();
}

void label::set_value(double value, int prec)
{
    // The C locale always writes a dot as the decimal point; for example, 3.14159 with prec 3
    // gives "3.14".
    _shown = QLocale::c().toString(value, 'g', prec);
    // Comparing first avoids resetting the document when the text would not change.
    if (!_editing && toPlainText() != _shown)
        setPlainText(_shown);
}

void label::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    painter->fillRect(boundingRect(), _background);
    QGraphicsTextItem::paint(painter, option, widget);
}

void label::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (!_editable || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Whether this press opened the edit has to be kept before begin_edit, because begin_edit sets
    // _editing.
    const bool starting = !_editing;
    if (starting)
        begin_edit();
    // The base handler puts the text cursor at the click, and on a first click it is then replaced
    // by a whole-text selection, so typing replaces the value.
    QGraphicsTextItem::mousePressEvent(event);
    if (starting) {
        QTextCursor cursor(document());
        cursor.select(QTextCursor::Document);
        setTextCursor(cursor);
    }
}

void label::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        bool ok = false;
        const QString text = toPlainText().trimmed();
        double value = QLocale::c().toDouble(text, &ok);
        // The C locale is tried first and the user's locale second, so "2,5" still reads as 2.5 in
        // a locale that uses a decimal comma.
        if (!ok)
            value = QLocale().toDouble(text, &ok);
        // The edit ends before the signal, so a handler that calls set_value changes the visible
        // text.
        end_edit();
        if (ok && std::isfinite(value))
            emit value_entered(value);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        end_edit();
        return;
    }
    QGraphicsTextItem::keyPressEvent(event);
}

void label::focusOutEvent(QFocusEvent* event)
{
    // Losing focus, for example through a click elsewhere, abandons the edit just as Escape does.
    QGraphicsTextItem::focusOutEvent(event);
    if (_editing)
        end_edit();
}

void label::begin_edit()
{
    _editing = true;
    setTextInteractionFlags(Qt::TextEditorInteraction);
    setFocus(Qt::MouseFocusReason);
}

void label::end_edit()
{
    _editing = false;
    setTextInteractionFlags(Qt::NoTextInteraction);
    clearFocus();
    setPlainText(_shown);
}

} // namespace chart::editor
