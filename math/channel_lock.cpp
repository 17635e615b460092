/*
 * Resolves a channel to its root device once and locks that device's analog input for the object's
 * lifetime, unlocking the same device afterwards.
 */
#include "math/channel_lock.h"

#include "core/analog_data.h"
#include "core/device.h"

namespace varn::math {

channel_lock::channel_lock(const analog_data* channel)
    : channel_lock(channel ? channel->root() : nullptr)
{
}

channel_lock::channel_lock(device* d)
    : _device(d)
{
    if (_device)
        _device->lock_ai();
}

channel_lock::~channel_lock()
{
    if (_device)
        _device->unlock_ai();
}

} // namespace varn::math
