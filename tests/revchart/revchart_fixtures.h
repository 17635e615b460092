#pragma once

#include "osc/osc_fixtures.h"
#include "support/device_rig.h"

#include "gui/revscope/chart.h"
#include "gui/revscope/sample_block.h"

#include "core/analog_data.h"
#include "core/device.h"

#include <QtCore/QList>
#include <QtCore/QMetaObject>
#include <QtCore/QString>

#include <memory>
#include <vector>

namespace varn::test {

// A device rig whose device and inputs carry names, so paths differ between
// rigs; every input at `rate`.
inline std::unique_ptr<device_rig> named_rig(const QString& name, int inputs, double rate)
{
    auto rig = std::make_unique<device_rig>(rate, inputs);
    rig->dev().set_name(name);
    for (int i = 0; i < inputs; ++i)
        rig->input(size_t(i))->set_name(QStringLiteral("%1%2").arg(name).arg(i));
    return rig;
}

// Every sample block the chart emits, caught on the delivering thread (the
// panel connects the same way).
struct block_catcher
{
    explicit block_catcher(gui::revscope::chart& chart)
    {
        connection = QObject::connect(&chart, &gui::revscope::chart::sample_block_ready,
                                      [this](const gui::revscope::sample_block& b) { blocks.append(b); });
    }
    ~block_catcher() { QObject::disconnect(connection); }

    QList<gui::revscope::sample_block> blocks;
    QMetaObject::Connection connection;
};

} // namespace varn::test
