#pragma once

#include "gui/gui_export.h"
#include "gui/view/combobox/popup.h"

#include <QtCore/QItemSelection>
#include <QtCore/QPersistentModelIndex>
#include <QtWidgets/QComboBox>

class QTreeView;

namespace varn::gui::model::combobox {
class tree;
}

namespace varn::gui::view::combobox {

// A drop-down whose popup is a tree of any model. Top-level rows are not
// choices, expanding or collapsing a row keeps the popup open; a subclass
// learns the chosen row through `index_chosen`.
class VARN_GUI_EXPORT tree : public QComboBox
{
    Q_OBJECT

public:
    // `model` is typically a model::combobox::tree (or a subclass), whose
    // marked row is set at each opening; it is not owned.
    tree(QAbstractItemModel* model, QWidget* parent);

    void set_current_index(const QModelIndex& index);
    // The subtree the popup shows; invalid for the whole tree.
    void set_root_index(const QModelIndex& index) { _root = index; }
    QModelIndex root_index() const { return _root; }
    QTreeView* popup_view() const { return _view; }

    void showPopup() override;
    void hidePopup() override;

public Q_SLOTS:
    void selection_changed(QItemSelection selected, QItemSelection deselected);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The user chose `index`, which differs from the row current at the
    // opening.
    virtual void index_chosen(const QModelIndex& index) = 0;

private:
    QTreeView* _view;
    popup _popup;
    model::combobox::tree* _proxy;
    QPersistentModelIndex _root;
};

} // namespace varn::gui::view::combobox
