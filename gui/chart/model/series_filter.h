#pragma once

#include "gui/gui_export.h"

#include <QtCore/QSortFilterProxyModel>

namespace varn::gui::chart::model {

// The series panel's view of a chart's series model: everything with check
// boxes (`all`), or only the visible axes and curves without check boxes
// (`visible_only`).
class VARN_GUI_EXPORT series_filter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    enum types
    {
        visible_only = 0,
        all = 1,
    };
    Q_ENUM(types)

    series_filter(types mode, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    types mode() const { return _mode; }

protected:
    bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;

private:
    types _mode;
};

} // namespace varn::gui::chart::model
