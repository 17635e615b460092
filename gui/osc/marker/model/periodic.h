#pragma once

#include "gui/chart/marker/model/settings.h"

namespace varn::gui::osc::marker::model {

// The periodic markers of a chart for their editor table: ID (with the
// visible switch), axis, pos, period, count, colour, label (with its
// switch) and a column for the remove button. Header texts are translated
// in the context of the model's class name, so the revolution-synchronous
// view's subclass has its own.
class VARN_GUI_EXPORT periodic : public gui::chart::marker::model::settings
{
    Q_OBJECT

public:
    explicit periodic(QObject* parent);
    ~periodic() override;

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // pos, period and count refuse what is not a finite number (count also
    // what lies outside the int range; its fraction is dropped). An axis
    // address moves the marker when it is one of its chart's axes, yet
    // answers false.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

public Q_SLOTS:
    void marker_changed() override;
};

} // namespace varn::gui::osc::marker::model
