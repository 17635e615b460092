#pragma once

#include "hw/hw_export.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

// Windows-1251, the code page of the recording heads this system reads and
// writes (vrec headers, MERA headers). Qt 6 keeps it only in its
// compatibility codecs.
namespace varn::hw::windows_1251 {

VARN_HW_EXPORT QString decode(const QByteArray& bytes);
// XML text in the code page: characters it lacks become character
// references, which every XML reader turns back into the characters.
VARN_HW_EXPORT QByteArray encode_xml(const QString& text);

} // namespace varn::hw::windows_1251
