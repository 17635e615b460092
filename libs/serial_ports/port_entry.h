#pragma once

#include <QtCore/QString>

namespace varn::serial_ports {

// One serial port as the system lists it: its name, where it lives and the
// USB identity of the adapter behind it (none for built-in ports).
struct port_entry
{
    QString name;
    QString location;
    bool has_vendor_id = false;
    quint16 vendor_id = 0;
    bool has_product_id = false;
    quint16 product_id = 0;
    QString serial;

    bool is_null() const { return name.isEmpty(); }
    // Vendor id, product id and a serial number: enough to know the adapter
    // again under another name.
    bool has_usb_identity() const { return has_vendor_id && has_product_id && !serial.isEmpty(); }
    bool same_identity(const port_entry& other) const
    {
        return has_vendor_id && has_product_id && other.has_vendor_id && other.has_product_id &&
               vendor_id == other.vendor_id && product_id == other.product_id && serial == other.serial;
    }
    // A port is named by its short name or by its full location.
    bool is_named(const QString& text) const
    {
        return !text.isEmpty() && (text == name || text == location);
    }
};

} // namespace varn::serial_ports
