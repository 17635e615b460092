#pragma once

#include "gui/chart/axis_y.h"

namespace varn::gui::osc {

// The y axis of an oscilloscope chart: it names its curves in the workspace
// by their channels' paths, by which a loaded chart finds them again.
class VARN_GUI_EXPORT axis_y : public gui::chart::axis_y
{
    Q_OBJECT

public:
    axis_y(double min = 0.0, double max = 1.0, QObject* parent = nullptr);
    ~axis_y() override;

    void save(QDomElement& element) override;

protected:
    void load_series(const QDomElement& element) override;
};

} // namespace varn::gui::osc
