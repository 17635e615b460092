/*
 * Builds the options dialog: a page area above a row of Ok, Cancel and Apply buttons. Clicking
 * them runs the page area's apply or discard, closes the dialog, and writes every page into the
 * dialog's QSettings before emitting applied.
 */
#include "gui/options/dialog.h"

#include "gui/options/widget.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace varn::gui::options {

dialog::dialog(QWidget* parent)
    : QDialog(parent)
    , _pages(new widget(this))
{
    setWindowTitle(tr("Options"));
    // Only the 400 by 600 size lasts: showEvent replaces this position by centring the dialog on
    // its parent.
    setGeometry(0, 0, 400, 600);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(_pages);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(1, 1, 1, 1);
    row->addSpacerItem(new QSpacerItem(40, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* ok = new QPushButton(tr("Ok"), this);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    auto* apply = new QPushButton(tr("Apply"), this);
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addWidget(apply);
    layout->addLayout(row);

    // Qt runs a signal's slots in connection order, so Ok applies the pages, then accepts, then
    // saves; the save still runs after accept returns.
    connect(ok, &QPushButton::clicked, _pages, &widget::apply);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(ok, &QPushButton::clicked, this, &dialog::save_settings);
    connect(cancel, &QPushButton::clicked, _pages, &widget::discard);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply, &QPushButton::clicked, _pages, &widget::apply);
    connect(apply, &QPushButton::clicked, this, &dialog::save_settings);
}

void dialog::add_options_widget(const QString& name, group* page)
{
    _pages->add_group(name, page);
    _pages->restore(&_settings);
}

void dialog::save_settings()
{
    _pages->save(&_settings);
    Q_EMIT applied();
}

void dialog::showEvent(QShowEvent* event)
{
    if (auto* p = parentWidget()) {
        // std::lround takes halves away from zero.
        const QPoint c = p->geometry().center();
        // Example: a parent centred at (500, 400) and a 401 by 600 dialog give 200.5, rounded to
        // 201, and 300, so move(299, 100).
        move(c.x() - int(std::lround(width() * 0.5)), c.y() - int(std::lround(height() * 0.5)));
    }
    QDialog::showEvent(event);
}

} // namespace varn::gui::options
