#pragma once

// For tests only: ports without a USB identity (pseudo-terminals) are never
// listed by the system, so a test lists its own in their place.

#include "serial_ports/port_entry.h"
#include "serial_ports/serial_ports_export.h"

#include <QtCore/QList>

namespace varn::serial_ports {

// From now on `available_ports` returns exactly these.
SERIAL_PORTS_EXPORT void list_ports(const QList<port_entry>& ports);
// Back to the ports the system lists.
SERIAL_PORTS_EXPORT void list_system_ports();

} // namespace varn::serial_ports
