#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

namespace varn::gui::revscope {

// One channel's averaged order spectrum.
struct order_spectrum_channel
{
    int id = -1;
    QString name; // empty when the accumulator holds no identity
    QString unit;
    int color = 0;
    QList<double> amplitudes; // one per order line; entry 0 (order 0) is 0
};

} // namespace varn::gui::revscope
