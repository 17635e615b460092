#pragma once

#include "serial_ports/port_entry.h"
#include "serial_ports/serial_ports_export.h"

#include <QtCore/QList>

namespace varn::serial_ports {

// The serial ports present now, in the system's order.
SERIAL_PORTS_EXPORT QList<port_entry> available_ports();

// The listed port of that name or location; a null entry when none is.
SERIAL_PORTS_EXPORT port_entry port_named(const QString& name);

} // namespace varn::serial_ports
