#pragma once

namespace WRAPPERS::VARN::data {

// How one port of a cluster is wired: IEPE supply on, AC coupling on.
struct port_mode
{
    bool iepe = false;
    bool coupling = false;
};

} // namespace WRAPPERS::VARN::data
