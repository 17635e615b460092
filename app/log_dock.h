#pragma once

#include "tools/common/varn_dock.h"

// The dock of the log viewer, named "log" in the saved window layout.
class log_dock : public varn_dock
{
    Q_OBJECT

public:
    explicit log_dock(QWidget* parent);
};
