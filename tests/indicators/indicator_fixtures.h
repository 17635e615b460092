#pragma once

#include "core/device.h"
#include "core/selection_data_model.h"

#include "hw/generator.h"
#include "hw/generator_analog_input.h"

#include "support/time_limit.h"

#include <QtCore/QJsonObject>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTreeView>

#include <memory>

namespace varn::test {

// The text of one of a widget's labels, by object name.
inline QString label_text(const QWidget& w, const char* name)
{
    const auto* l = w.findChild<QLabel*>(QString::fromLatin1(name));
    return l ? l->text() : QStringLiteral("<no label %1>").arg(QString::fromLatin1(name));
}

// The check-box tree of a panel.
inline selection_data_model* panel_selection(const QWidget& panel)
{
    const auto* tree = panel.findChild<QTreeView*>(QStringLiteral("signals_"));
    return tree ? qobject_cast<selection_data_model*>(tree->model()) : nullptr;
}

// A running software generator with `channels` inputs at `rate`, delivering
// blocks of 10 ms.
struct live_generator
{
    explicit live_generator(double rate = 10000.0, int channels = 1)
    {
        gen.set_config(QJsonObject{{QStringLiteral("channels"), channels}});
        gen.set_data_block(0.01);
        started = gen.start(QStringLiteral("ind"), rate);
    }
    ~live_generator() { gen.stop(); }

    hw::generator_analog_input* input(int i = 0) const
    {
        return static_cast<hw::generator_analog_input*>(gen.varn_device()->ai(size_t(i)));
    }

    hw::generator gen;
    bool started = false;
};

} // namespace varn::test
