#pragma once

#include "gui/chart/marker/model/settings.h"

namespace varn::gui::chart {
class chart;
}

namespace varn::gui::chart::marker::model {

// The band markers of a chart for the band-marker table: ID (with the
// visible switch), axis, left, right, width, value type, colour, label
// (with its switch) and a column for the remove button.
class VARN_GUI_EXPORT band : public settings
{
    Q_OBJECT

public:
    explicit band(gui::chart::chart* chart);
    ~band() override;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The axis column is not editable in a table, but an axis address set
    // here moves the marker when it is one of its chart's axes (answering
    // false).
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

public Q_SLOTS:
    void marker_changed() override;
};

} // namespace varn::gui::chart::marker::model
