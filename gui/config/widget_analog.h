#pragma once

#include "gui/config/widget_node.h"
#include "gui/gui_export.h"

#include <QtCore/QMetaObject>

#include <memory>

namespace varn::gui::config {

namespace view {
class settings;
}
namespace corr {
class widget;
}
class filter_response_chart;
struct widget_analog_form;

// The panel beside the configuration tree for a channel: its settings table
// and, for an IIR filter channel, its frequency response, for a correlation
// channel, its reference curve. A hardware input's calibration constant
// reaches the table live while the input is shown.
class VARN_GUI_EXPORT widget_analog : public widget_node
{
    Q_OBJECT

public:
    explicit widget_analog(QWidget* parent);
    ~widget_analog() override;

    void set_node(varn::data_model_node* node) override;

    varn::data_model_node* node() const { return _node; }
    view::settings* settings_table() const { return _settings; }
    filter_response_chart* response_chart() const { return _response; }
    corr::widget* correction_page() const { return _corr; }
    // 0 the empty page, 1 the response, 2 the correction page.
    int current_page() const;
    bool is_page_visible() const;

public Q_SLOTS:
    void reset_node();

private:
    std::unique_ptr<widget_analog_form> _form;
    view::settings* _settings;
    filter_response_chart* _response;
    varn::data_model_node* _node = nullptr;
    corr::widget* _corr;
    QMetaObject::Connection _deleting;
    QMetaObject::Connection _calibration;
};

} // namespace varn::gui::config
