/*
 * Lists serial ports either from the system or, after a test calls list_ports, from a fixed list
 * held under a mutex. available_ports copies that list under the lock and otherwise asks the
 * system afresh each time, and port_named searches whichever list it gets.
 */
#include "serial_ports/port_list.h"
#include "serial_ports/port_list_control.h"

#include <QtSerialPort/QSerialPortInfo>

#include <mutex>
#include <optional>

namespace varn::serial_ports {

namespace {

std::mutex listed_mutex;
// Empty means the system is asked. A held list, even an empty one, replaces the system's ports.
std::optional<QList<port_entry>> listed;

port_entry entry_of(const QSerialPortInfo& info)
{
    port_entry e;
    e.name = info.portName();
    e.location = info.systemLocation();
    e.has_vendor_id = info.hasVendorIdentifier();
    e.vendor_id = info.vendorIdentifier();
    e.has_product_id = info.hasProductIdentifier();
    e.product_id = info.productIdentifier();
    e.serial = info.serialNumber();
    return e;
}

} // namespace

QList<port_entry> available_ports()
{
    {
        std::lock_guard lock(listed_mutex);
        if (listed)
            return *listed;
    }
    // The system is queried after the lock is released, so a slow enumeration does not hold up
    // list_ports.
    QList<port_entry> ports;
    for (const auto& info : QSerialPortInfo::availablePorts())
        ports.append(entry_of(info));
    return ports;
}

port_entry port_named(const QString& name)
{
    for (const auto& port : available_ports())
        if (port.is_named(name))
            return port;
    return {};
}

void list_ports(const QList<port_entry>& ports)
{
    std::lock_guard lock(listed_mutex);
    listed = ports;
}

void list_system_ports()
{
    std::lock_guard lock(listed_mutex);
    listed.reset();
}

} // namespace varn::serial_ports
