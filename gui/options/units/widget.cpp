/*
 * Edits the list of unit names, kept in current.varn-units under the data directory rather than in
 * the application settings. restore reads that file and applies it; apply sets analog_data's unit
 * list and rewrites the file; discard reloads the file, which therefore holds the last applied
 * list. Import and export read and write other unit files, and the page's own QSettings remembers
 * the last one chosen.
 */
#include "gui/options/units/widget.h"

#include "core/analog_data.h"
#include "core/logger.h"
#include "gui/data_directory.h"
#include "gui/modal.h"

#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtGui/QAction>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace varn::gui::options::units {

namespace {
const QString last_path_key = QStringLiteral("options/units/last_path");
const QString file_filter = QStringLiteral("varn-units file (*.varn-units)");
} // namespace

widget::widget(QWidget* parent)
    : group(parent)
    , _units(new QListWidget(this))
    , _file(data_directory() + QStringLiteral("/current.varn-units"))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(2);
    auto* tools = new QHBoxLayout;
    tools->setContentsMargins(1, 1, 1, 1);
    // One lambda builds each tool button: an action with the given icon and text, wired to the
    // given slot and shown by a new button.
    auto tool = [&](const char* icon, const QString& text, void (widget::*slot)()) {
        auto* action = new QAction(QIcon(QString::fromLatin1(icon)), text, this);
        connect(action, &QAction::triggered, this, slot);
        auto* button = new QToolButton(this);
        button->setDefaultAction(action);
        return button;
    };
    tools->addWidget(tool(":/options/new", tr("Clear"), &widget::clear));
    tools->addWidget(tool(":/options/open", tr("Import"), &widget::import));
    tools->addWidget(tool(":/options/save", tr("Export"), &widget::export_));
    tools->addSpacerItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    tools->addWidget(tool(":/options/add_dack", tr("Add new path"), &widget::add));
    tools->addWidget(tool(":/options/remove_dack", tr("Remove path"), &widget::remove));
    layout->addLayout(tools);
    _units->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                            QAbstractItemView::EditKeyPressed);
    _units->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(_units);
}

QStringList widget::read_units(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // split always yields at least one part, so last() below has an element; a file that cannot be
    // opened gives an empty list instead.
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // The line end of the last line leaves an empty part behind; a last line
    // without one is a unit all the same.
    if (lines.last().isEmpty())
        lines.removeLast();
    // Example: the bytes kg CR LF m LF split into "kg\r", "m" and an empty part, leaving kg and m
    // once the empty part is dropped and the CR chopped.
    for (auto& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}

bool widget::write_units(const QString& path, const QStringList& units)
{
    QByteArray data;
    // Every unit gets its own line end, so read_units drops exactly the one empty part this leaves
    // at the end.
    for (const auto& u : units)
        data += u.toUtf8() + '\n';
    // Written whole or not at all: a failed write keeps the previous list.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        logger::warning(QStringLiteral("options"), QStringLiteral("Cannot write the unit file ") + path);
        return false;
    }
    return true;
}

QStringList widget::texts() const
{
    QStringList out;
    for (int i = 0; i < _units->count(); ++i)
        out << _units->item(i)->text();
    return out;
}

void widget::append(const QStringList& units)
{
    for (const auto& u : units) {
        auto* item = new QListWidgetItem(u, _units);
        // Made editable so that the edit triggers set in the constructor let the user rename a
        // unit in place.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
}

void widget::add()
{
    append({QStringLiteral("unit")});
    // The new placeholder is the last row, and its editor opens at once.
    _units->editItem(_units->item(_units->count() - 1));
}

void widget::remove()
{
    // Deleting a list item takes it out of its list, so every selected unit goes.
    qDeleteAll(_units->selectedItems());
}

void widget::clear()
{
    _units->clear();
}

void widget::import()
{
    _units->clear();
    const QString path = modal::open_file_name(this, tr("Import vanr-units file"),
                                               _settings.value(last_path_key, QString()).toString(), file_filter);
    // An empty path means the picker was cancelled; the last path is remembered only once a file
    // was chosen.
    if (path.isEmpty())
        return;
    append(read_units(path));
    _settings.setValue(last_path_key, path);
}

void widget::export_()
{
    const QString path = modal::save_file_name(this, tr("Export vanr-units file"),
                                               _settings.value(last_path_key, QString()).toString(), file_filter);
    if (path.isEmpty())
        return;
    // write_units logs a failed write; the path is remembered either way.
    write_units(path, texts());
    _settings.setValue(last_path_key, path);
}

void widget::apply()
{
    varn::analog_data::units = texts();
    // The file is written too, so discard and the next start-up restore read back this list.
    write_units(_file, texts());
}

void widget::discard()
{
    _units->clear();
    append(read_units(_file));
}

void widget::restore(QSettings*)
{
    append(read_units(_file));
    // The settings are not read: the unit file is the stored state.
    apply();
}

void widget::save(QSettings*)
{
    write_units(_file, texts());
}

} // namespace varn::gui::options::units
