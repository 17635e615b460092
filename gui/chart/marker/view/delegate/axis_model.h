#pragma once

#include "gui/gui_export.h"

#include <QtCore/QIdentityProxyModel>

namespace varn::gui::chart::marker::view::delegate {

// The y-axis chooser's list: the top-level rows of a chart's series model
// (its y axes, named as in the series panel) and one last row, "all", that
// stands for the chart's own hidden axis (a marker reading every curve).
class VARN_GUI_EXPORT axis_model : public QIdentityProxyModel
{
    Q_OBJECT

public:
    explicit axis_model(QObject* parent = nullptr);
    ~axis_model() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The row of "all".
    int all_row() const { return rowCount() - 1; }
};

} // namespace varn::gui::chart::marker::view::delegate
