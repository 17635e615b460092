#include "core/node_registry.h"

#include <mutex>
#include <QtCore/QSet>

namespace varn {

namespace {

struct registry_state
{
    std::mutex mutex;
    QSet<quintptr> nodes;
};

registry_state& state()
{
    static registry_state s;
    return s;
}

} // namespace

data_model_node* node_registry::find(quint64 address)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.nodes.contains(quintptr(address)))
        return nullptr;
    return reinterpret_cast<data_model_node*>(quintptr(address));
}

bool node_registry::contains(const data_model_node* node)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.nodes.contains(reinterpret_cast<quintptr>(node));
}

qsizetype node_registry::size()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.nodes.size();
}

void node_registry::add(data_model_node* node)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.nodes.insert(reinterpret_cast<quintptr>(node));
}

void node_registry::remove(data_model_node* node)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.nodes.remove(reinterpret_cast<quintptr>(node));
}

} // namespace varn
