#pragma once

#include "gui/gui_export.h"

#include <QtCore/QPersistentModelIndex>
#include <QtCore/QSortFilterProxyModel>

namespace varn::gui::model::combobox {

// Proxy under a tree drop-down: remembers the row that was current when the
// popup opened, so that subclasses can paint it apart.
class VARN_GUI_EXPORT tree : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit tree(QObject* parent = nullptr);

    void set_marked_index(const QModelIndex& index) { _marked = index; }
    QModelIndex marked_index() const { return _marked; }

private:
    QPersistentModelIndex _marked;
};

} // namespace varn::gui::model::combobox
