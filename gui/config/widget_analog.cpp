/*
 * Builds the channel panel: the settings table at the top of the splitter, then a stack holding an
 * empty page, a filter response chart and a correlation page. set_node points the table at one
 * node and picks the page from the node's exact class name. It also keeps two connections, one for
 * the node's deletion and one for an analog input's calibration constant, which are dropped on
 * each new node and in reset_node.
 */
#include "gui/config/widget_analog.h"

#include "gui/config/corr/widget.h"
#include "gui/config/filter_response_chart.h"
#include "gui/config/view/settings.h"
#include "gui/config/widget_analog_form.h"
#include "gui/chart/marker/dialog.h"
#include "gui/chart/widget.h"

#include "core/data_model_node.h"
#include "hw/analog_input.h"
#include "math/filter_iir.h"
#include "math/moving/corr.h"

#include <QtWidgets/QSplitter>
#include <QtWidgets/QStackedWidget>

namespace varn::gui::config {

widget_analog::widget_analog(QWidget* parent)
    : widget_node(parent)
    , _form(std::make_unique<widget_analog_form>())
    , _settings(new view::settings(this))
    , _response(new filter_response_chart(this))
    , _corr(new corr::widget(this))
{
    _form->setup(this);
    // The stack stays hidden until a node with a page of its own is shown.
    _form->stackedWidget->hide();
    _form->splitter->insertWidget(0, _settings);
    // Page order is 0 for the form's empty page, 1 for the chart and 2 for the correlation page;
    // the page numbers in set_node rely on it.
    _form->stackedWidget->addWidget(new gui::chart::widget(_response, nullptr, false, gui::chart::model::series_filter::all));
    _form->stackedWidget->addWidget(_corr);
}

widget_analog::~widget_analog() = default;

int widget_analog::current_page() const
{
    return _form->stackedWidget->currentIndex();
}

bool widget_analog::is_page_visible() const
{
    return !_form->stackedWidget->isHidden();
}

void widget_analog::set_node(varn::data_model_node* node)
{
    _settings->clear_nodes(false);
    if (node)
        _settings->add_node(node);

    // The old connections go before _node changes, so the deletion of an earlier node cannot reset
    // the new one.
    disconnect(_deleting);
    disconnect(_calibration);
    _node = node;
    if (node)
        _deleting = connect(node, &varn::data_model_node::deleting, this, &widget_analog::reset_node);

    int page = 0;
    // The name of the most-derived class is compared exactly, so a subclass of either class gets
    // page 0.
    const QString cls = node ? QString::fromLatin1(node->metaObject()->className()) : QString();
    if (cls == QLatin1String("varn::math::filter_iir")) {
        page = 1;
        _response->set_filter(static_cast<varn::math::filter_iir*>(node));
    } else if (cls == QLatin1String("varn::math::moving::corr")) {
        _corr->set_node(static_cast<varn::math::moving::corr*>(node));
        page = 2;
    }
    _form->stackedWidget->setCurrentIndex(page);
    // Page 0 hides the stack, leaving the settings table alone in the splitter.
    _form->stackedWidget->setVisible(page != 0);

    if (auto* input = qobject_cast<varn::hw::analog_input*>(node))
        _calibration = connect(input, &varn::hw::analog_input::clbr_constant_changed, _settings,
                               &view::settings::update_parameter);
}

// Only the pointer and connections are dropped; the table and the current page stay as they are.
void widget_analog::reset_node()
{
    disconnect(_deleting);
    disconnect(_calibration);
    _node = nullptr;
}

} // namespace varn::gui::config
