#pragma once

#include "gui/revscope/revolution_frame.h"
#include "gui/revscope/sample_block.h"

#include <QtCore/QObject>

namespace revscope_test {

// Carries the revolution types in signals of its own.
class relay : public QObject
{
    Q_OBJECT

signals:
    void block(const varn::gui::revscope::sample_block& block);
    void frame(const varn::gui::revscope::revolution_frame& frame);
};

} // namespace revscope_test
