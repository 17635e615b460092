#pragma once

#include "gui/chart/marker/view/header/base.h"

namespace varn::gui::chart::marker::view::header {

// The row header of the marker values table: the curve names.
class VARN_GUI_EXPORT values : public base
{
    Q_OBJECT

public:
    explicit values(QWidget* parent = nullptr);
    ~values() override;
};

} // namespace varn::gui::chart::marker::view::header
