#pragma once

#include "gui/chart/marker/model/settings.h"

namespace varn::gui::chart::marker::model {

// The single markers of a chart for the marker editor table: ID (with the
// visible switch), axis, position, colour, label (with its switch) and a
// column for the remove button.
class VARN_GUI_EXPORT single : public settings
{
    Q_OBJECT

public:
    explicit single(QObject* parent);
    ~single() override;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // An axis edit moves the marker when the address is one of its chart's
    // axes, yet answers false.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

public Q_SLOTS:
    void marker_changed() override;
};

} // namespace varn::gui::chart::marker::model
