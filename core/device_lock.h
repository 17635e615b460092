#pragma once

#include "core/core_export.h"

namespace varn {

class data_model_node;
class device;

// Holds the device lock of a tree for its lifetime: every tree mutation below
// a device and every block delivery take it, so whoever reconfigures or
// deletes a node while blocks flow holds one of these. Built from a node, it
// resolves the node's root device once, so the release always matches the
// acquisition; a node without a device above it (or null) locks nothing.
//
// unlock() releases early (signals and log lines are better sent after the
// lock is gone); the destructor then does nothing.
class VARN_CORE_EXPORT device_lock
{
public:
    explicit device_lock(device* d);
    explicit device_lock(const data_model_node* node);
    ~device_lock();
    device_lock(const device_lock&) = delete;
    device_lock& operator=(const device_lock&) = delete;

    void unlock();
    device* locked() const { return _device; }

private:
    device* _device;
};

} // namespace varn
