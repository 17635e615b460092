/*
 * Implements the dock's title bar: a form with a title label and pin, maximise and close tool
 * buttons whose clicks become the bar's signals, plus room for more buttons or widgets inserted
 * into its row. The bar keeps the maximised state itself and flips it on each click of the
 * maximise button; switching to docked clears it.
 */
#include "gui/dock_title.h"

#include "gui/dock_title_form.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

dock_title::dock_title(QWidget* parent)
    : QWidget(parent), _form(new varn::gui::dock_title_form)
{
    _form->setup(this);
    connect(_form->pin, &QToolButton::clicked, this, &dock_title::pin);
    connect(_form->maximize, &QToolButton::clicked, this, &dock_title::maximize_);
    connect(_form->close, &QToolButton::clicked, this, &dock_title::close);
}

dock_title::~dock_title()
{
    // The form is a plain struct, not a QObject, so the bar deletes it; the widgets it made belong
    // to the bar.
    delete _form;
}

QSize dock_title::sizeHint() const
{
    // A fixed 26-pixel hint keeps the title row compact.
    return {26, 26};
}

QSize dock_title::minimumSizeHint() const
{
    return {26, 26};
}

void dock_title::insert_button(int position, QAction* action)
{
    // Each inserted action gets a 20 by 20 auto-raised button with a 16-pixel icon.
    auto* button = new QToolButton(this);
    button->setDefaultAction(action);
    button->setIconSize(QSize(16, 16));
    button->setMinimumSize(20, 20);
    button->setMaximumSize(20, 20);
    button->setAutoRaise(true);
    insert_widget(position, button);
}

void dock_title::insert_widget(int position, QWidget* widget)
{
    // The position counts the row's existing items, so the form's own label and buttons after it
    // shift right.
    _form->horizontalLayout->insertWidget(position, widget);
}

bool dock_title::is_pinned() const
{
    return _form->pin->isChecked();
}

void dock_title::set_pin_status(bool floating)
{
    // The argument is the floating state, so the pin is checked when docked; docking also drops
    // the maximised state and its icon.
    _form->pin->setChecked(!floating);
    if (!floating) {
        _maximized = false;
        set_maximze_icons();
    }
}

void dock_title::set_text(const QString& text)
{
    _form->title->setText(text);
}

void dock_title::maximize_()
{
    // Flipped before the emit, so the dock receives the new state.
    _maximized = !_maximized;
    set_maximze_icons();
    Q_EMIT maximize(_maximized);
}

void dock_title::set_maximze_icons()
{
    // The icon and tooltip offer the opposite action: restore while maximised, maximise otherwise.
    _form->maximize->setIcon(QIcon(_maximized ? ":/dock/restore" : ":/dock/maximize"));
    _form->maximize->setToolTip(_maximized ? tr("Restore") : tr("Maximize"));
}
