#pragma once

#include "core/data_model_node.h"

namespace varn {

// Every live tree node, keyed by its handle: a number given to the node at
// construction, unique in the process and never given again. Integers that
// come from outside the tree (a script's `ptr`, a drag payload, a settings
// row, the clipboard) name a node only through this registry. A handle
// outlives its node as a plain number that resolves to null, even once
// another node has been built at the freed address.
//
// A node joins in its constructor and leaves as the first step of its
// deletion protocol, so a lookup never returns a node that is being torn
// down. Lookups are thread-safe; the returned pointer stays valid for as long
// as the caller keeps the node from being deleted (nodes are deleted on the
// GUI thread, or under the device lock of their tree).
class VARN_CORE_EXPORT node_registry
{
public:
    static data_model_node* find(quint64 handle);

    template <class T>
    static T* find_as(quint64 handle)
    {
        return qobject_cast<T*>(find(handle));
    }

    // Whether a live node is at this address now. For pointers that travel
    // through a queued signal; it cannot tell a node from a newer one built
    // at the same address, so outside integers go through find().
    static bool contains(const data_model_node* node);
    static qsizetype size();

private:
    friend class data_model_node;
    static quint64 next_handle();
    static void add(data_model_node* node);
    static void remove(data_model_node* node);
};

} // namespace varn
