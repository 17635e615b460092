#pragma once

#include "gui/gui_export.h"

#include <QtCore/QIdentityProxyModel>
#include <QtCore/QPersistentModelIndex>

namespace varn {
class data_model;
class data_model_node;
} // namespace varn

namespace varn::gui {

// The data model as the channel drop-down shows it: full names while the
// drop-down is closed, short names in the open tree, the channel current at
// the opening greyed, and the devices not choosable.
class VARN_GUI_EXPORT source_selector_model : public QIdentityProxyModel
{
    Q_OBJECT

public:
    source_selector_model(data_model* model, QObject* parent);

    data_model* source() const { return _source; }
    data_model_node* node(const QModelIndex& index) const;

    void set_marked_index(const QModelIndex& index) { _marked = index; }
    QModelIndex marked_index() const { return _marked; }
    void set_full_names(bool on);
    bool full_names() const { return _full_names; }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    data_model* _source;
    QPersistentModelIndex _marked;
    bool _full_names = false;
};

} // namespace varn::gui
