#pragma once

#include "gui/revscope/channel_frame.h"

#include <QtCore/QMetaType>

namespace varn::gui::revscope {

// The newest block of every curve of one device, as the revolution-synchronous
// chart delivers it; all channels of one device share the rate.
struct sample_block
{
    QList<channel_frame> channels; // in the chart's order of that device's curves
    double rate = 0; // samples per second
};

} // namespace varn::gui::revscope

Q_DECLARE_METATYPE(varn::gui::revscope::sample_block)
