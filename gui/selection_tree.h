#pragma once

#include "gui/gui_export.h"

#include <QtCore/QPersistentModelIndex>
#include <QtWidgets/QTreeView>

class QAction;

namespace varn::gui {

// A tree of check boxes over a selection model, whose context menu checks or
// unchecks every child of the row under the mouse.
class VARN_GUI_EXPORT selection_tree : public QTreeView
{
    Q_OBJECT

public:
    selection_tree(QAbstractItemModel* model, QWidget* parent);

    QAction* select_children_action() const { return _select; }
    QAction* deselect_children_action() const { return _deselect; }
    // The row of the last context-menu request.
    QModelIndex menu_index() const { return _menu_index; }

public Q_SLOTS:
    void menu_request(QPoint pos);
    void select_children();
    void deselect_children();

private:
    void set_children(Qt::CheckState state);

    QAbstractItemModel* _model;
    QAction* _select;
    QAction* _deselect;
    QPersistentModelIndex _menu_index;
};

} // namespace varn::gui
