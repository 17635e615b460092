#pragma once

#include "gui/chart/chart.h"

#include <vector>

namespace varn::math::moving {
class corr;
}

namespace varn::gui::config::corr {

class chart_series;

// The reference curve of a correlation channel over time in seconds, and the
// loading of a new reference from a text file of one number per line.
// Channels handed to this chart add no curve.
class VARN_GUI_EXPORT chart : public gui::chart::chart
{
    Q_OBJECT

public:
    explicit chart(QWidget* parent = nullptr);
    ~chart() override;

    gui::chart::series* create_series(varn::analog_data* ad) override;

    // Shows the node's reference; null shows nothing. The node is dropped
    // when it announces its deletion.
    void set_node(varn::math::moving::corr* node);
    varn::math::moving::corr* node() const { return _node; }
    chart_series* curve() const { return _series; }

    // Reads the file into the curve and the node's reference; a file that
    // cannot be opened is reported and changes nothing.
    void load_file(const QString& path);

    // The numbers of a curve file: one per line in the C locale's notation,
    // blanks around it ignored, lines that are not a finite number skipped,
    // reading ending at the first empty line.
    static std::vector<double> read_values(QIODevice& device);

private:
    void show_values(const std::vector<double>& values);

    chart_series* _series;
    varn::math::moving::corr* _node = nullptr;
};

} // namespace varn::gui::config::corr
