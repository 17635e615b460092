/*
 * Scoped lock: takes the root device's recursive lock once on construction and releases it exactly
 * once, through unlock() or the destructor.
 */
#include "core/device_lock.h"

#include "core/device.h"

namespace varn {

device_lock::device_lock(device* d)
    : _device(d)
{
    if (_device)
        _device->lock_ai();
}

device_lock::device_lock(const data_model_node* node)
    : device_lock(node ? node->root() : nullptr)
{
}

device_lock::~device_lock()
{
    unlock();
}

void device_lock::unlock()
{
    if (_device)
        _device->unlock_ai();
    _device = nullptr;
}

} // namespace varn
