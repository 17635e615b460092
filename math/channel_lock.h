#pragma once

#include "math/math_export.h"

namespace varn {
class analog_data;
class device;
} // namespace varn

namespace varn::math {

// Holds the device lock of a channel's tree for its lifetime (nothing for a
// channel without a device above it), so that no block is delivered while a
// processing object reconfigures itself or goes away. The device is resolved
// once, so the unlock always matches the lock.
class VARN_MATH_EXPORT channel_lock
{
public:
    explicit channel_lock(const analog_data* channel);
    // The lock of a device itself (nothing for null).
    explicit channel_lock(device* d);
    ~channel_lock();
    channel_lock(const channel_lock&) = delete;
    channel_lock& operator=(const channel_lock&) = delete;

private:
    device* _device;
};

} // namespace varn::math
