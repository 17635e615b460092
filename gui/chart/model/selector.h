#pragma once

#include "gui/gui_export.h"

#include <QtCore/QIdentityProxyModel>
#include <QtCore/QPersistentModelIndex>

namespace varn::gui::chart::model {

// The series chooser's model over a chart's model::series: only curves can
// be chosen (axis rows are neither selectable nor enabled), the chosen row is
// painted grey, and there are no check boxes. Setting any value with
// Qt::EditRole on an index marks it chosen.
class VARN_GUI_EXPORT selector : public QIdentityProxyModel
{
    Q_OBJECT

public:
    explicit selector(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // Persistent, so that it follows the row through moves and goes invalid
    // when the row goes.
    QPersistentModelIndex _chosen;
};

} // namespace varn::gui::chart::model
