#pragma once

#include "core/device.h"
#include "core/device_lock.h"

#include <utility>

namespace varn {

// Builds a node of class T under `parent` (T(parent, args...)) while holding
// the device lock of the parent's tree. A node joins its parent's child list
// in its base constructor, before its own constructor has run; a block
// delivered meanwhile on the acquisition thread would reach a half-built
// object. Every node created under a tree that may be delivering blocks is
// built through this function.
template <class T, class P, class... A>
T* make_child(P* parent, A&&... args)
{
    const device_lock lock(parent);
    return new T(parent, std::forward<A>(args)...);
}

} // namespace varn
