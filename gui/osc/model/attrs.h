#pragma once

#include "gui/model/series_attrs.h"

#include <mutex>
#include <vector>

namespace varn::gui::osc::model {

// The oscilloscope's "Parameters" rows: per row a curve and one of thirteen
// statistics ("Mean", "Median", "RMS", "MSD", "Variance", "Kurtosis", "Min",
// "Max", "Frequency", "Period", "Offset", "Peak", "Peak to peak") of the
// curve's points in the visible part of its x axis.
//
// Threads: values are computed on the model's (the GUI) thread only. The
// curves' changes reach it there; a direct call from another thread is
// posted to it, repeats for a row that is already waiting folded into one.
class VARN_GUI_EXPORT attrs : public gui::model::series_attrs
{
    Q_OBJECT

public:
    attrs(gui::chart::model::series* source, QObject* parent);
    ~attrs() override;

    void update_value(int row) override;

protected:
    // For the revolution-synchronous view's subclass: the names are
    // translated in `context` (its class name is not known yet while the
    // base is built).
    attrs(gui::chart::model::series* source, QObject* parent, const char* context);

private:
    void compute(int row);

    // Scratch for the points of one computation.
    std::vector<double> _xs;
    std::vector<double> _ys;
    // Rows whose update was posted from another thread.
    std::mutex _pending_lock;
    std::vector<int> _pending;
};

} // namespace varn::gui::osc::model
