/*
 * A tree of check boxes whose right-click menu offers the two child actions only over a row that
 * has children. Either action sets the check state of each direct child of that row through the
 * model's CheckStateRole.
 */
#include "gui/selection_tree.h"

#include <QtGui/QAction>
#include <QtWidgets/QMenu>

namespace varn::gui {

selection_tree::selection_tree(QAbstractItemModel* model, QWidget* parent)
    : QTreeView(parent), _model(model)
{
    setModel(model);
    setHeaderHidden(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &selection_tree::menu_request);
    expandAll();
    _select = new QAction(tr("Select children"), this);
    _deselect = new QAction(tr("Deselect children"), this);
    connect(_select, &QAction::triggered, this, &selection_tree::select_children);
    connect(_deselect, &QAction::triggered, this, &selection_tree::deselect_children);
}

void selection_tree::menu_request(QPoint pos)
{
    // Kept as a persistent index because the actions read it when they are triggered from the open
    // menu, and it must still name the same row if rows move.
    _menu_index = indexAt(pos);
    QMenu menu(this);
    if (_menu_index.isValid() && _model->rowCount(_menu_index) > 0) {
        menu.addAction(_select);
        menu.addAction(_deselect);
    }
    menu.exec(viewport()->mapToGlobal(pos));
}

void selection_tree::select_children()
{
    set_children(Qt::Checked);
}

void selection_tree::deselect_children()
{
    set_children(Qt::Unchecked);
}

void selection_tree::set_children(Qt::CheckState state)
{
    if (!_menu_index.isValid())
        return;
    // Checking may trim an oldest selection or change the tree: count again
    // after every row.
    for (int row = 0; row < _model->rowCount(_menu_index); ++row)
        _model->setData(_model->index(row, 0, _menu_index), state, Qt::CheckStateRole);
}

} // namespace varn::gui
