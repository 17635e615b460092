#pragma once

#include "gui/gui_export.h"

#include <QtCore/QPersistentModelIndex>
#include <QtWidgets/QComboBox>

class QAbstractProxyModel;
class QTreeView;

namespace varn::gui::chart {
class series;
}

namespace varn::gui::chart::view {

// A drop-down that chooses one curve of a chart: its popup is the tree of
// the chart's axes and curves (a model::selector over the chart's
// model::series). Pressing an axis row keeps the popup open; choosing a curve
// closes it and shows the curve's name.
class VARN_GUI_EXPORT selector : public QComboBox
{
    Q_OBJECT

public:
    selector(QAbstractProxyModel* model, QWidget* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showPopup() override;
    void hidePopup() override;

    // The chosen curve; null when none is chosen.
    gui::chart::series* current_series() const;
    void set_current_series(gui::chart::series* s);
    // Chooses the row of `index` (an index of the proxy).
    void set_current_index(const QModelIndex& index);

    QTreeView* popup_view() const { return _view; }

private:
    // The series model's axis or curve of a proxy index.
    bool is_axis(const QModelIndex& index) const;
    bool is_series(const QModelIndex& index) const;

    QTreeView* _view;
    QAbstractProxyModel* _proxy;
    QPersistentModelIndex _chosen;
    QPersistentModelIndex _pressed;
};

} // namespace varn::gui::chart::view
