#pragma once

#include "gui/gui_export.h"
#include "gui/view/combobox/popup.h"

#include <QtCore/QItemSelection>
#include <QtCore/QPersistentModelIndex>
#include <QtCore/QPointer>
#include <QtWidgets/QComboBox>

namespace varn {
class analog_data;
class data_model;
class data_model_node;
} // namespace varn

namespace varn::gui {

class source_selector_model;
class source_selector_view;

// A drop-down for choosing one channel: its popup is the tree of devices and
// their channels. Devices cannot be chosen; pressing one, or expanding or
// collapsing a row, keeps the popup open. The closed drop-down shows the
// chosen channel's full name, its tool tip the chain of names down to it.
class VARN_GUI_EXPORT source_selector : public QComboBox
{
    Q_OBJECT

public:
    source_selector(data_model* model, QWidget* parent);

    // The node of the popup's current row, null when there is none.
    QObject* source() const;
    // Selects `node` without announcing it; a node outside the model, or
    // null, selects nothing.
    void set_source(data_model_node* node);
    void set_current_index(const QModelIndex& index);

    source_selector_model* proxy() const { return _proxy; }
    source_selector_view* popup_view() const { return _view; }

    void showPopup() override;
    void hidePopup() override;

Q_SIGNALS:
    // The user chose a node other than the one current at the opening.
    void changed(varn::analog_data* source);

public Q_SLOTS:
    void expanded_collapsed(QModelIndex index);
    void selectionChanged(QItemSelection selected, QItemSelection deselected);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update_tool_tip();
    void announce_if_changed();

    source_selector_model* _proxy;
    source_selector_view* _view;
    view::combobox::popup _popup;
    QPointer<QObject> _node_at_opening;
    QPersistentModelIndex _chosen;
    bool _has_choice = false;
};

} // namespace varn::gui
