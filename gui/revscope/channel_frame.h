#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

namespace varn::gui::revscope {

// One channel's samples together with the channel's identity. `id` is the
// channel's index among the curves of the revolution-synchronous chart; it is
// the key by which tacho, angular and result channels are matched, and it is
// only meaningful within that one chart.
struct channel_frame
{
    int id = -1; // -1: no channel assigned
    QString path;
    QString name;
    QString unit;
    int color = 0; // 0xRRGGBB
    QList<double> samples; // oldest first
};

} // namespace varn::gui::revscope
