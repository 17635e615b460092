#pragma once

// Channel frames as the revolution panel hands them on, for the programs
// that measure the revolution views.
#include "gui/revscope/channel_frame.h"

#include <QtCore/QString>

namespace bench {

// Channel `c` of a revolution of `samples`, named "ch<c>", in µm, with its
// own colour; `value(i)` gives sample i.
template <class F>
varn::gui::revscope::channel_frame channel(int c, int samples, F value)
{
    varn::gui::revscope::channel_frame f;
    f.id = c;
    f.name = QStringLiteral("ch%1").arg(c);
    f.unit = QStringLiteral("um");
    f.color = 0x204080 + c * 0x101010;
    f.samples.resize(samples);
    for (int i = 0; i < samples; ++i)
        f.samples[i] = value(i);
    return f;
}

} // namespace bench
