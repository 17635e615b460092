/*
 * Keeps a list of node handles, resolves them through the node registry on every use, and gives
 * the base table the combined settings of the nodes still alive. A node's parameter change
 * refreshes the table. A node's deletion drops its handle and rebuilds the table. Each edit goes
 * to every live node. The offset row is wrapped with a button that asks each listed analog input
 * to zero its offset and then rebuilds.
 */
#include "gui/config/view/settings.h"

#include "core/data_model_node.h"
#include "core/node_registry.h"
#include "hw/analog_input.h"

#include <QtGui/QIcon>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QToolButton>

namespace varn::gui::config::view {

settings::settings(QWidget* parent)
    : gui::view::settings(nullptr, parent)
{
}

settings::~settings() = default;

void settings::add_node(data_model_node* node)
{
    if (!node)
        return;
    // The handle is captured instead of the pointer, so the deleting lambda can drop the entry
    // without touching the node.
    const quint64 handle = node->handle();
    _nodes.append(handle);
    QObject::connect(node, &data_model_node::parameter_changed, this, [this] { refresh(); });
    QObject::connect(node, &data_model_node::deleting, this, [this, handle] {
        _nodes.removeAll(handle);
        refresh_view();
    });
    queued_update_view();
}

void settings::clear_nodes(bool refresh)
{
    // nodes() yields only nodes still found in the registry, so only those connections are dropped
    // here.
    for (auto* node : nodes())
        QObject::disconnect(node, nullptr, this, nullptr);
    _nodes.clear();
    if (refresh)
        refresh_view();
}

QList<data_model_node*> settings::nodes() const
{
    QList<data_model_node*> live;
    for (const auto handle : _nodes)
        if (auto* node = node_registry::find(handle))
            live.append(node);
    return live;
}

void settings::refresh_view()
{
    const auto live = nodes();
    QJsonObject description;
    // The first node's settings seed the description, and each further node is folded in with
    // cross. Three nodes give cross(cross(s0, s1), s2). With no live nodes the description stays
    // an empty object.
    for (qsizetype i = 0; i < live.size(); ++i)
        description = i == 0 ? live[i]->settings() : cross(description, live[i]->settings());
    update_view(description);
}

void settings::set_parameter(const QString& name, const QVariant& value)
{
    for (auto* node : nodes())
        node->set_parameter(name, value);
}

void settings::set_cell_widget(int row, QWidget* editor)
{
    // Only an editor whose "parameter" property reads "offset" gets the zero button; every other
    // editor goes to the base unchanged.
    if (editor->property("parameter").toString() != QLatin1String("offset")) {
        gui::view::settings::set_cell_widget(row, editor);
        return;
    }
    auto* container = new QWidget();
    auto* layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(editor);
    auto* button = new QToolButton(container);
    button->setObjectName(QStringLiteral("set_to_zero"));
    button->setIcon(QIcon(QStringLiteral(":/common/set_to_zero")));
    button->setIconSize(QSize(16, 16));
    button->setAutoRaise(true);
    button->setStyleSheet(QStringLiteral("background-color: rgba(255, 255, 255, 0);"));
    layout->addWidget(button);
    QObject::connect(button, &QToolButton::clicked, this, [this] { set_offsets_to_zero(); });
    gui::view::settings::set_cell_widget(row, container);
}

void settings::set_offsets_to_zero()
{
    // Nodes that are not analog inputs are skipped, so a mixed selection zeroes only its inputs.
    for (auto* node : nodes())
        if (auto* input = qobject_cast<hw::analog_input*>(node))
            input->offset_to_zero();
    refresh_view();
}

} // namespace varn::gui::config::view
