/*
 * Builds the orbit panel around one orbit::series curve and ties the form to it. The constructor
 * feeds the channel tree and both channel combo boxes from a selection model over the data model,
 * and wires each spin box straight to its curve setter. The curve's change signals come back
 * through update_parameters, which writes the values the curve actually kept into the boxes
 * without echo. Choosing a combo index looks up the checked channel at that index and hands it to
 * set_x or set_y. Save and load pass the curve's window through the panel-state helpers.
 */
#include "gui/orbit/widget.h"

#include "gui/chart/axis_x.h"
#include "gui/chart/axis_y.h"
#include "gui/orbit/chart.h"
#include "gui/orbit/form.h"
#include "gui/orbit/series.h"
#include "gui/panel_state.h"

#include "core/analog_data.h"
#include "core/data_model.h"
#include "core/selection_data_model.h"

#include <QtCore/QSignalBlocker>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTreeView>

#include <iterator>
#include <vector>

namespace varn::gui::orbit {

widget::widget(QWidget* parent, varn::data_model* model)
    : QWidget(parent)
    , _form(new form)
    , _selection(new varn::selection_data_model(this, 0))
{
    _form->setup(this);
    _selection->setSourceModel(model);
    _form->signals_->setModel(_selection);
    _form->signals_->expandAll();

    // One pair of axes for the curve and the chart; the chart owns them.
    auto* axis_x = new varn::gui::chart::axis_x(nullptr);
    auto* axis_y = new varn::gui::chart::axis_y(0, 1, nullptr);
    // The curve's constructor ranges both axes to −1.5 … +1.5 (its default maximum) before the
    // chart receives the same two axes.
    _curve = new orbit::series(this, axis_x, axis_y);
    _chart = new orbit::chart(this, axis_x, axis_y);
    _chart->add(_curve);
    _form->splitter->insertWidget(0, _chart);

    // choose relies on the combo rows and get_selections giving the checked channels in one order,
    // so a combo index is an index into that list.
    for (QComboBox* box : {_form->sig_x, _form->sig_y})
        box->setModel(_selection->selection());
    connect(_form->sig_x, &QComboBox::currentIndexChanged, this, [this](int i) { choose(true, i); });
    connect(_form->sig_y, &QComboBox::currentIndexChanged, this, [this](int i) { choose(false, i); });

    struct window_box
    {
        QDoubleSpinBox* box;
        double value;
        void (series::*set)(double);
    };
    // Each box is given the curve's value before it is connected, so the initial setValue reaches
    // no setter; 0 … 10000 is also the range the curve's load keeps window values to.
    for (const window_box& w : {window_box{_form->time, _curve->time(), &series::set_time},
                                window_box{_form->start, _curve->start(), &series::set_start},
                                window_box{_form->stop, _curve->stop(), &series::set_stop},
                                window_box{_form->turns, _curve->turns(), &series::set_turns}}) {
        w.box->setRange(0, 10000);
        w.box->setSingleStep(0.1);
        w.box->setValue(w.value);
        connect(w.box, &QDoubleSpinBox::valueChanged, _curve, w.set);
    }
    // A setter can change other values too: set_time pulls stop and start back, and set_turns
    // changes time. So any of the four signals refreshes all four boxes.
    for (auto changed : {&series::time_changed, &series::start_changed, &series::stop_changed, &series::turns_changed})
        connect(_curve, changed, this, &widget::update_parameters);
    // Measured on the delivering thread; shown on this one.
    connect(_curve, &series::freq_changed, this,
            [this] { _form->freq->setText(QString::number(_curve->freq(), 'g', 6)); });
}

widget::~widget()
{
    // The boxes outlive the curve (children go after this body): nothing
    // they report from here on reaches it.
    for (QComboBox* box : {_form->sig_x, _form->sig_y})
        disconnect(box, nullptr, this, nullptr);
    // The chart goes before the curve; the form, which holds the boxes disconnected above, goes
    // last.
    delete _chart;
    delete _curve;
    delete _form;
}

void widget::choose(bool is_x, int index)
{
    std::vector<varn::analog_data*> checked;
    _selection->get_selections(std::back_inserter(checked));
    // An index past the checked list, or −1 when a box is emptied, clears that channel: index 2
    // with two checked channels sets a null channel.
    varn::analog_data* ad = index >= 0 && size_t(index) < checked.size() ? checked[size_t(index)] : nullptr;
    if (is_x)
        _curve->set_x(ad);
    else
        _curve->set_y(ad);
}

void widget::update_parameters()
{
    // The boxes are blocked so that setValue does not call the setters back; without that, a time
    // box write would run the curve's init again and clear its window.
    const QSignalBlocker panel(this);
    const QSignalBlocker curve(_curve);
    const QSignalBlocker time(_form->time);
    const QSignalBlocker start(_form->start);
    const QSignalBlocker stop(_form->stop);
    const QSignalBlocker turns(_form->turns);
    auto show = [](QDoubleSpinBox* box, double value) {
        if (box->value() != value)
            box->setValue(value);
    };
    show(_form->time, _curve->time());
    show(_form->start, _curve->start());
    show(_form->stop, _curve->stop());
    show(_form->turns, _curve->turns());
}

void widget::save(QDomElement& root)
{
    save_panel_state(root, *_selection, [this](QDomElement& options) { _curve->save(options); }, *_form->splitter);
}

void widget::load(const QDomElement& root)
{
    // The values only: the channels that the selection then chooses reset
    // the curve with them.
    load_panel_state(
        root, *_selection,
        [this](const QDomElement& options) {
            _curve->load(options);
            // The loaded values reach the boxes under update_parameters' blockers, so no setter
            // runs and the curve is not reset from here.
            update_parameters();
        },
        *_form->splitter);
}

} // namespace varn::gui::orbit
