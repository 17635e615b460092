#pragma once

#include "gui/gui_export.h"

#include <QtWidgets/QWidget>

class QComboBox;

namespace varn::math::moving {
class corr;
}

namespace varn::gui::config::corr {

class chart;

// The correction page of the channel panel: a correlation channel's
// reference curve and the button that loads a new one from a text file.
class VARN_GUI_EXPORT widget : public QWidget
{
    Q_OBJECT

public:
    explicit widget(QWidget* parent = nullptr);
    ~widget() override;

    void set_node(varn::math::moving::corr* node);
    corr::chart* curve_chart() const { return _chart; }

    // Where the last curve file was chosen.
    static QString path_key();

public Q_SLOTS:
    void load_array();
    void set_method(int value);

private:
    corr::chart* _chart;
    QComboBox* _method;
};

} // namespace varn::gui::config::corr
