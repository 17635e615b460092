#pragma once

#include "gui/gui_export.h"

#include <QtWidgets/QWidget>

class QAction;

namespace varn::gui {
struct dock_title_form;
}

// The title bar of every dock: pin, maximise/restore and close buttons around
// the title, with room for the extra buttons and widgets of derived docks.
// Title row positions as built: 0 pin, 1 spacer, 2 line, 3 title,
// 4 maximise, 5 close; each insertion shifts the later items by one.
class VARN_GUI_EXPORT dock_title : public QWidget
{
    Q_OBJECT

public:
    explicit dock_title(QWidget* parent = nullptr);
    ~dock_title() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    void insert_button(int position, QAction* action);
    void insert_widget(int position, QWidget* widget);
    bool is_pinned() const;
    // A docked bar (`floating` false) shows the pin checked and, since a
    // docked dock is never maximised, the maximise button.
    void set_pin_status(bool floating);
    void set_text(const QString& text);

Q_SIGNALS:
    void close();
    void maximize(bool maximized);
    void pin(bool pinned);

private Q_SLOTS:
    void maximize_();

private:
    void set_maximze_icons();

    varn::gui::dock_title_form* _form;
    bool _maximized = false;
};
