/*
 * Keeps two views of the live nodes behind one mutex in a function-local static: a handle-to-node
 * hash for find() and an address set for contains(). add() and remove() change both under the same
 * lock, so the two views agree whenever the lock is free. Handles come from a separate atomic
 * counter that needs no lock.
 */
#include "core/node_registry.h"

#include <atomic>
#include <mutex>
#include <QtCore/QHash>
#include <QtCore/QSet>

namespace varn {

namespace {

struct registry_state
{
    std::mutex mutex;
    QHash<quint64, data_model_node*> by_handle;
    QSet<const data_model_node*> addresses;
};

registry_state& state()
{
    static registry_state s;
    return s;
}

} // namespace

quint64 node_registry::next_handle()
{
    // 0 is never a handle: a payload or row without one reads as 0.
    static std::atomic<quint64> last{0};
    // fetch_add returns the value before the increment, so successive calls get 1, 2, 3 and no two
    // calls share a handle.
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

data_model_node* node_registry::find(quint64 handle)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // An unknown or removed handle, including 0, gives the default nullptr.
    return s.by_handle.value(handle, nullptr);
}

bool node_registry::contains(const data_model_node* node)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.addresses.contains(node);
}

qsizetype node_registry::size()
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.by_handle.size();
}

void node_registry::add(data_model_node* node)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.by_handle.insert(node->handle(), node);
    s.addresses.insert(node);
}

void node_registry::remove(data_model_node* node)
{
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.by_handle.remove(node->handle());
    s.addresses.remove(node);
}

} // namespace varn
