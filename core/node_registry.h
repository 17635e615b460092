#pragma once

#include "core/data_model_node.h"

namespace varn {

// Every live tree node, keyed by its address. Integers that come from
// outside the tree (a script's `ptr`, a drag payload, a settings row, the
// clipboard) name a node only through this registry: an address that is not
// a live node resolves to null instead of being dereferenced.
//
// A node joins in its constructor and leaves as the first step of its
// deletion protocol, so a lookup never returns a node that is being torn
// down. Lookups are thread-safe; the returned pointer stays valid for as long
// as the caller keeps the node from being deleted (nodes are deleted on the
// GUI thread, or under the device lock of their tree).
class VARN_CORE_EXPORT node_registry
{
public:
    static data_model_node* find(quint64 address);

    template <class T>
    static T* find_as(quint64 address)
    {
        return qobject_cast<T*>(find(address));
    }

    static bool contains(const data_model_node* node);
    static qsizetype size();

private:
    friend class data_model_node;
    static void add(data_model_node* node);
    static void remove(data_model_node* node);
};

} // namespace varn
