/*
 * Builds the oscilloscope panel as a horizontal splitter, with the chart on the left and a
 * vertical side splitter on the right. The selection model wraps the data model, and its selected
 * and deselected signals add or remove curves on the chart. The settings table gets the chart and
 * the selection; its events reach the side toggle through this widget's event filter, and the side
 * toggle follows the "Settings" action. save writes the selection, the chart options, the side
 * splitter and the curve attributes. load reads them back in the same order, with the selection
 * first so the chart can find its curves.
 */
#include "gui/osc/widget.h"

#include "gui/chart/marker/dialog.h"
#include "gui/chart/marker/model/band.h"
#include "gui/chart/marker/view/band.h"
#include "gui/chart/marker/view/single.h"
#include "gui/chart/model/series_filter.h"
#include "gui/chart/widget.h"
#include "gui/expanding_frame.h"
#include "gui/osc/chart.h"
#include "gui/osc/marker/model/periodic.h"
#include "gui/osc/marker/view/periodic.h"
#include "gui/osc/model/attrs.h"
#include "gui/osc/panel_parts.h"
#include "gui/osc/side_toggle.h"
#include "gui/osc/settings.h"
#include "gui/selection_tree.h"
#include "gui/view/series_attrs.h"

#include "core/analog_data.h"
#include "core/data_model.h"
#include "core/selection_data_model.h"

#include <QtCore/QEvent>
#include <QtGui/QAction>
#include <QtWidgets/QTabWidget>
#include <QtXml/QDomDocument>

namespace varn::gui::osc {

widget::widget(varn::data_model* model, QWidget* parent)
    : QSplitter(Qt::Horizontal, parent)
    , _chart(new osc::chart(this))
    , _selection(nullptr)
    , _side(nullptr)
{
    // The chart view is index 0 of this splitter; the setCollapsible(0, false) at the end of the
    // constructor keeps it from folding away.
    addWidget(new gui::chart::widget(_chart, this, false, gui::chart::model::series_filter::all));

    _side = new QSplitter(Qt::Vertical, this);

    // Ticking a channel in the tree reaches the chart only through these two connections: selected
    // adds its analog data as a curve, deselected removes it.
    _selection = new varn::selection_data_model(this, 0);
    _selection->setSourceModel(model);
    connect(_selection, &varn::selection_data_model::selected, _chart, &osc::chart::add_ad);
    connect(_selection, &varn::selection_data_model::deselected, _chart, &osc::chart::remove_ad);

    auto* tree = new gui::selection_tree(_selection, this);
    tree->expandAll();
    _side->addWidget(tree);

    _settings = new osc::settings(_chart, _selection->selection(), this);
    _side->addWidget(_settings);
    // Side splitter indices: tree 0, settings 1, markers frame 2, parameters frame 3; only the
    // tree may be collapsed.
    _side->setCollapsible(1, false);
    // The filter is installed before _side_toggle exists, which is why eventFilter checks it for
    // null.
    _settings->installEventFilter(this);

    _marker_tabs = new QTabWidget(this);
    _marker_tabs->addTab(new gui::chart::marker::view::single(_chart, this), tr("Single markers"));
    auto* ranges = new gui::chart::marker::view::band(this);
    // Each marker view is bound to the chart together with the chart's own marker model of its
    // kind, so the tables and the chart share one set of markers.
    ranges->set_chart(_chart, _chart->range_markers());
    _marker_tabs->addTab(ranges, tr("Range markers"));
    auto* combs = new marker::view::periodic(nullptr, this);
    combs->set_chart(_chart, _chart->periodic_markers());
    _marker_tabs->addTab(combs, tr("Periodic markers"));
    _markers_frame = new gui::expanding_frame(tr("Markers"), _marker_tabs, this);
    _markers_frame->setObjectName(QStringLiteral("markers"));
    _side->addWidget(_markers_frame);
    _side->setCollapsible(2, false);

    // The attribute view works on a model built over the chart's series model, so its rows follow
    // the curves on the chart.
    _attrs = new gui::view::series_attrs(new model::attrs(_chart->series_model(), this), this);
    _attrs_frame = osc::parameters_frame(tr("Parameters"), _attrs, this);
    _side->addWidget(_attrs_frame);
    _side->setCollapsible(3, false);

    addWidget(_side);
    // QSplitter shares the space in proportion to these sizes, so the chart gets about four fifths
    // of the width.
    setSizes({4000, 1000});

    _cycling = osc::cycling_action(tr("Cycling"), _chart, this);
    _updating = osc::updating_action(tr("Updating"), _chart, this);
    _settings_action = osc::settings_action(tr("Settings"), this);
    // Created last because it needs both the settings action and the settings table it folds away.
    _side_toggle = std::make_unique<osc::side_toggle>(_settings_action, this, _settings);
    connect(_settings_action, &QAction::toggled, this, &widget::show_settings);

    setCollapsible(0, false);
}

widget::~widget() = default;

void widget::fit_all()
{
    _chart->fit_all();
}

void widget::show_settings(bool show)
{
    _side_toggle->show(show);
}

bool widget::eventFilter(QObject* watched, QEvent* event)
{
    // Events from _settings can arrive between installEventFilter and the creation of
    // _side_toggle.
    if (_side_toggle)
        _side_toggle->follow(watched, event);
    return QSplitter::eventFilter(watched, event);
}

void widget::save(QDomElement& element)
{
    QDomElement selection = osc::append_element(element, QStringLiteral("selection"));
    _selection->save(selection);
    QDomElement options = osc::append_element(element, QStringLiteral("options"));
    _chart->save(options);
    // The side splitter's state goes into "options" as Base64 text, next to the chart's own
    // attributes.
    options.setAttribute(QStringLiteral("state"), QString::fromLatin1(_side->saveState().toBase64()));
    QDomElement attrs = osc::append_element(element, QStringLiteral("attrs"));
    _attrs->save(attrs);

    element.setAttribute(QStringLiteral("state"), QString::fromLatin1(saveState().toBase64()));
    // Written as 1 or 0; load counts only "1" as expanded, so a missing attribute reads as folded.
    element.setAttribute(QStringLiteral("markers_tools"), _markers_frame->is_expanded() ? 1 : 0);
    element.setAttribute(QStringLiteral("attrs_tools"), _attrs_frame->is_expanded() ? 1 : 0);
}

void widget::load(const QDomElement& element)
{
    // Curves first, in the saved order, so the chart finds them by path.
    _selection->load(element.firstChildElement(QStringLiteral("selection")));

    const QDomElement options = element.firstChildElement(QStringLiteral("options"));
    _chart->load(options);
    // An empty or invalid state makes restoreState fail, and the layout then stays as it is.
    _side->restoreState(osc::base64_attribute(options, QStringLiteral("state")));

    _attrs->load(element.firstChildElement(QStringLiteral("attrs")));

    restoreState(osc::base64_attribute(element, QStringLiteral("state")));
    _markers_frame->set_expanded(element.attribute(QStringLiteral("markers_tools"), QStringLiteral("0")) == QLatin1String("1"));
    _attrs_frame->set_expanded(element.attribute(QStringLiteral("attrs_tools"), QStringLiteral("0")) == QLatin1String("1"));

    // Runs after the chart and the selection hold their loaded values, so the settings table shows
    // those values.
    _settings->refresh_view();
}

} // namespace varn::gui::osc
