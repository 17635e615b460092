#pragma once

#include "gui/gui_export.h"

#include <QtGui/QColor>
#include <QtWidgets/QLabel>

namespace varn::gui {

// A colour swatch: shows its colour as background and lets the user pick
// another from the colour dialog with a click. Integer colours carry alpha in
// bits 24-31, red in 16-23, green in 8-15, blue in 0-7.
class VARN_GUI_EXPORT color_box : public QLabel
{
    Q_OBJECT

public:
    // `extra_style` goes inside the swatch's style rule, after the colour.
    explicit color_box(QWidget* parent = nullptr, const QString& extra_style = {});

    QColor color() const { return _color; }
    unsigned int icolor() const;

    // Nothing happens when `c` is the current colour.
    void set_color(const QColor& c);
    void set_icolor(int c);

Q_SIGNALS:
    void color_changed(QColor c);
    void icolor_changed(int c);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QColor _color;
    QString _extra_style;
};

} // namespace varn::gui
