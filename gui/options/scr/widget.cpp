/*
 * Keeps the list of script import directories. The user adds a directory through a picker or
 * removes the current one. apply hands the whole list to the script engine and discard reloads it
 * from the engine. save and restore keep the list under one settings key, and restore also applies
 * it.
 */
#include "gui/options/scr/widget.h"

#include "gui/modal.h"
#include "script/engine.h"

#include <QtCore/QSettings>
#include <QtGui/QAction>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace varn::gui::options::scr {

namespace {
const QString paths_key = QStringLiteral("options/script/paths");

// Makes a tool button showing a new action, both owned by parent; callers connect to the button's
// default action, not to the button.
QToolButton* tool(QWidget* parent, const QString& icon, const QString& text)
{
    auto* action = new QAction(QIcon(icon), text, parent);
    auto* button = new QToolButton(parent);
    button->setDefaultAction(action);
    return button;
}
} // namespace

widget::widget(QWidget* parent)
    : group(parent)
    , _paths(new QListWidget(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(2);
    _paths->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(_paths);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(1, 1, 1, 1);
    auto* add = tool(this, QStringLiteral(":/options/add_dack"), tr("Add new path"));
    auto* remove = tool(this, QStringLiteral(":/options/remove_dack"), tr("Remove path"));
    column->addWidget(add);
    column->addWidget(remove);
    column->addSpacerItem(new QSpacerItem(10, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    layout->addLayout(column);
    connect(add->defaultAction(), &QAction::triggered, this, &widget::add_path);
    connect(remove->defaultAction(), &QAction::triggered, this, &widget::remove_path);
}

void widget::add_path()
{
    const QString dir = modal::existing_directory(this, QStringLiteral("Select import direcotry"), QString(),
                                                  QFileDialog::ShowDirsOnly);
    // An empty result means the picker was cancelled; existing entries are not checked, so a
    // directory can be listed twice.
    if (!dir.isEmpty())
        _paths->addItem(dir);
}

void widget::remove_path()
{
    // currentRow is -1 when no item is current; takeItem only unlinks the item from the list, so
    // it is deleted here.
    if (_paths->currentRow() >= 0)
        delete _paths->takeItem(_paths->currentRow());
}

void widget::show_paths(const QStringList& paths)
{
    // Cleared first so that reloading replaces the list rather than extending it.
    _paths->clear();
    _paths->addItems(paths);
}

QStringList widget::texts() const
{
    QStringList paths;
    for (int i = 0; i < _paths->count(); ++i)
        paths << _paths->item(i)->text();
    return paths;
}

void widget::apply()
{
    varn::scr::engine::import_paths = texts();
}

void widget::discard()
{
    show_paths(varn::scr::engine::import_paths);
}

void widget::restore(QSettings* settings)
{
    // A missing key gives an empty list, which apply then hands to the engine.
    show_paths(settings->value(paths_key).toStringList());
    apply();
}

void widget::save(QSettings* settings)
{
    settings->setValue(paths_key, texts());
}

} // namespace varn::gui::options::scr
