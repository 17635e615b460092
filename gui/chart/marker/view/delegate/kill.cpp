/*
 * Implements the remove-button delegate: a 20 x 20 tool button with a 16-pixel close icon, whose
 * click the settings model ties to the row's marker. The button carries no cell data, so
 * setEditorData and setModelData do nothing.
 */
#include "gui/chart/marker/view/delegate/kill.h"

#include "gui/chart/marker/model/settings.h"

#include <QtWidgets/QToolButton>

namespace varn::gui::chart::marker::view::delegate {

kill::kill(QObject* parent)
    : persistent(parent)
{
}

kill::~kill() = default;

QWidget* kill::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* button = new QToolButton(parent);
    button->setIcon(QIcon(QStringLiteral(":/dock/close")));
    button->setIconSize(QSize(16, 16));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setFixedSize(20, 20);
    // The const_cast gives connect_kill_editor a non-const model. Any other kind of model leaves
    // the button unconnected.
    if (auto* markers = qobject_cast<marker::model::settings*>(const_cast<QAbstractItemModel*>(index.model())))
        markers->connect_kill_editor(button, index);
    return button;
}

void kill::setEditorData(QWidget*, const QModelIndex&) const
{
}

void kill::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const
{
}

void kill::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    const QRect cell = option.rect;
    // The button sits 3 pixels in from the left and is centred vertically. For example, a cell at
    // top 10 that is 30 high puts a 20-pixel button at y 15.
    editor->setGeometry(cell.left() + 3, cell.top() + cell.height() / 2 - editor->height() / 2, cell.width(),
                        editor->height());
}

} // namespace varn::gui::chart::marker::view::delegate
