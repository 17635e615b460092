/*
 * A QLabel swatch whose style sheet paints the current colour. set_color is the one place the
 * colour changes; it rewrites the style and emits both colour signals. set_icolor unpacks an ARGB
 * integer, icolor packs one through QColor::rgba, and a click offers the colour dialog.
 */
#include "gui/color_box.h"

#include "gui/modal.h"

namespace varn::gui {

color_box::color_box(QWidget* parent, const QString& extra_style)
    : QLabel(parent), _extra_style(extra_style)
{
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setGeometry(0, 0, 111, 21);
    setMinimumSize(111, 21);
    // Overwritten at once by set_color's own rule.
    setStyleSheet("background-color: rgb(255, 255, 255);");
    // The colour starts invalid, so this sets the swatch's own style rule.
    set_color(Qt::white);
    setToolTip(tr("click to select color"));
}

unsigned int color_box::icolor() const
{
    return _color.rgba();
}

void color_box::set_color(const QColor& c)
{
    if (c == _color)
        return;
    _color = c;
    // Only red, green and blue reach the style; alpha stays in _color and icolor but is not
    // painted.
    setStyleSheet(QString("QLabel { background-color: rgb(%1, %2, %3);%4}")
                      .arg(c.red())
                      .arg(c.green())
                      .arg(c.blue())
                      .arg(_extra_style));
    Q_EMIT color_changed(c);
    Q_EMIT icolor_changed(int(icolor()));
}

void color_box::set_icolor(int c)
{
    const auto bits = unsigned(c);
    // For example 0x80FF0000 gives red 255, green 0, blue 0, alpha 128.
    set_color(QColor((bits >> 16) & 0xff, (bits >> 8) & 0xff, bits & 0xff, (bits >> 24) & 0xff));
}

void color_box::mousePressEvent(QMouseEvent*)
{
    const QColor chosen = modal::color(_color, nullptr, QString(), {});
    // An invalid result leaves the colour as it is.
    if (chosen.isValid())
        set_color(chosen);
}

} // namespace varn::gui
