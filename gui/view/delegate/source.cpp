/*
 * Lets a table cell that holds a channel node handle be edited with a channel selector over the
 * data model. The editor shows the channel that the handle finds in the node registry. It writes
 * back the chosen node's handle, or 0 for none, under the delegate's role, and drops its focus on
 * each change so the edit commits at once.
 */
#include "gui/view/delegate/source.h"

#include "core/analog_data.h"
#include "core/node_registry.h"
#include "gui/source_selector.h"

namespace varn::gui::view::delegate {

source::source(data_model* model, int role, QObject* parent)
    : QStyledItemDelegate(parent), _model(model), _role(role)
{
}

QWidget* source::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* editor = new source_selector(_model, parent);
    // Lets the selector shrink to the cell instead of keeping its own minimum size.
    editor->setMinimumSize(0, 0);
    connect(editor, &source_selector::changed, this, &source::source_changed);
    return editor;
}

void source::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* selector = qobject_cast<source_selector*>(editor);
    if (!selector || !index.isValid() || !index.model())
        return;
    // The cell holds a node handle: only a live channel is taken.
    const auto address = index.data(_role).value<quint64>();
    // A handle of 0, a stale handle or one for another kind of node finds no channel.
    selector->set_source(node_registry::find_as<analog_data>(address));
}

void source::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* selector = qobject_cast<source_selector*>(editor);
    if (!selector || !index.isValid() || !model)
        return;
    const auto* chosen = qobject_cast<const varn::data_model_node*>(selector->source());
    // No choice is written as handle 0.
    model->setData(index, QVariant::fromValue(chosen ? chosen->handle() : quint64(0)), _role);
}

void source::source_changed(analog_data*)
{
    // sender() is the editor that emitted changed; clearing its focus ends the edit, which then
    // commits through setModelData.
    if (auto* editor = qobject_cast<QWidget*>(sender()))
        editor->clearFocus();
}

} // namespace varn::gui::view::delegate
