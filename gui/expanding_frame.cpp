/*
 * Builds a frame whose check-box title opens and closes it. Toggling the box shows or hides the
 * content, switches the frame's vertical size policy between Preferred (open) and Fixed (closed),
 * and shows or hides every widget in the title row. The title row is a layout inside the check box
 * itself, led by an expanding spacer.
 */
#include "gui/expanding_frame.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

namespace varn::gui {

expanding_frame::expanding_frame(const QString& title, QWidget* content, QWidget* parent)
    : QFrame(parent), _title_box(new QCheckBox(title, this)), _title_row(new QHBoxLayout(_title_box))
{
    setFrameStyle(QFrame::Box);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    _title_box->setObjectName("_title_box");
    _title_row->setContentsMargins(0, 0, 0, 0);
    _title_row->setSpacing(2);
    // The expanding spacer goes first so that widgets added later gather at the right end of the
    // title.
    _title_row->addItem(new QSpacerItem(20, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(_title_box);
    if (content) {
        layout->addWidget(content);
        connect(_title_box, &QCheckBox::toggled, content, &QWidget::setVisible);
    }
    connect(_title_box, &QCheckBox::toggled, this, &expanding_frame::set_fixed_size_policy);
    connect(_title_box, &QCheckBox::clicked, this, &expanding_frame::title_clicked);
    // The box starts unchecked, and setChecked(false) on an unchecked box emits no toggled, so the
    // content is hidden here by hand; the Fixed policy set above is already the closed state.
    if (content)
        content->hide();
    _title_box->setChecked(false);
}

void expanding_frame::add_widget(QWidget* widget)
{
    // Into the row first: shown while still without parent, the widget would
    // flash up as a window of its own.
    _title_row->addWidget(widget);
    widget->setVisible(_title_box->isChecked());
}

bool expanding_frame::is_expanded() const
{
    return _title_box->isChecked();
}

void expanding_frame::set_expanded(bool expanded)
{
    _title_box->setChecked(expanded);
}

void expanding_frame::set_fixed_size_policy(bool value)
{
    setSizePolicy(QSizePolicy::Preferred, value ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    // The spacer's item has no widget and is skipped; only the added widgets are shown or hidden.
    for (int i = 0; i < _title_row->count(); ++i)
        if (QWidget* w = _title_row->itemAt(i)->widget())
            w->setVisible(value);
}

void expanding_frame::title_clicked()
{
}

} // namespace varn::gui
