#pragma once

#include "gui/gui_export.h"

#include <QtCore/QStringList>
#include <QtWidgets/QStyledItemDelegate>

namespace varn::gui::view::delegate {

// Edits a cell holding an index into a fixed list of names with a drop-down
// of those names; choosing one commits at once.
class VARN_GUI_EXPORT combobox : public QStyledItemDelegate
{
    Q_OBJECT

public:
    combobox(const QStringList& items, QObject* parent);
    ~combobox() override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    const QStringList _items;
};

} // namespace varn::gui::view::delegate
