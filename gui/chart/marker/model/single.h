#pragma once

#include "gui/gui_export.h"

#include <QtCore/QAbstractTableModel>

#include <vector>

namespace varn::gui::chart::marker {
class single;
}

namespace varn::gui::chart::marker::model {

// The single markers of a chart, one row each, for the marker editor table;
// a marker stays listed until it announces deleting().
class VARN_GUI_EXPORT single : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit single(QObject* parent);
    ~single() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void add_marker(gui::chart::marker::single* m);
    gui::chart::marker::single* marker(int row) const;

private Q_SLOTS:
    void marker_deleting();

private:
    std::vector<gui::chart::marker::single*> _markers;
};

} // namespace varn::gui::chart::marker::model
