#pragma once

#include "gui/view/settings.h"

#include <QtCore/QList>

namespace varn {
class data_model_node;
}

namespace varn::gui::config::view {

// The settings table of the configuration panels: the parameters of the
// tree nodes a panel shows (channels, hardware inputs, devices), merged when
// there are several, every edit sent to all of them. It follows the nodes'
// own changes and drops a node the moment it announces its deletion. The
// offset row of a hardware input carries a button that moves the offset by
// the input's running mean, so its mean goes to zero.
class VARN_GUI_EXPORT settings : public gui::view::settings
{
public:
    explicit settings(QWidget* parent);
    ~settings() override;

    // Lists `node` and posts one rebuild to the event loop.
    void add_node(data_model_node* node);
    // Forgets every node (and every connection to them); `refresh` rebuilds
    // at once, an empty list giving an empty table.
    void clear_nodes(bool refresh);

    // The listed nodes that are still alive, in list order.
    QList<data_model_node*> nodes() const;

protected:
    void refresh_view() override;
    void set_parameter(const QString& name, const QVariant& value) override;
    void set_cell_widget(int row, QWidget* editor) override;

private:
    void set_offsets_to_zero();

    // Handles rather than pointers: a node deleted while listed (its
    // removal may arrive queued from another thread) never resolves again.
    QList<quint64> _nodes;
};

} // namespace varn::gui::config::view
