/*
 * Builds the chart panel: a vertical layout holding a row of chart and series panel, with the
 * marker values table beneath. The series panel views the chart's series model through a
 * series_filter made here, so indexes the chart passes are mapped before the panel uses them. The
 * chart drives the panel through signals: showing the series panel, asking and setting axis
 * expansion, and saving and restoring the table's state. The table's switch signal moves it
 * between the layout and a marker dialog, and geometry read from a saved element waits for the
 * next detaching.
 */
#include "gui/chart/widget.h"

#include "gui/chart/chart.h"
#include "gui/chart/marker/dialog.h"
#include "gui/chart/marker/model/values.h"
#include "gui/chart/marker/view/values.h"
#include "gui/chart/model/series.h"
#include "gui/chart/view/series.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

namespace varn::gui::chart {

widget::widget(gui::chart::chart* chart, QWidget* parent, bool series_closable, model::series_filter::types mode)
    : QWidget(parent)
    , _series_view(nullptr)
    , _chart(chart)
    , _values(nullptr)
    , _series_closable(series_closable)
    , _layout(new QVBoxLayout(this))
{
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    auto* charts = new QHBoxLayout();
    charts->setContentsMargins(0, 0, 0, 0);
    charts->setSpacing(0);
    charts->addWidget(chart);

    // The last argument gives axis rows a close icon.
    _series_view = new view::series(this, series_closable, true);
    _filter = new model::series_filter(mode, this);
    _filter->setSourceModel(chart->series_model());
    _series_view->setModel(_filter);
    // Hidden until the chart's show_series_panel signal makes it visible.
    _series_view->hide();
    // Must follow the creation of _series_view, whose style sheet it sets.
    set_series_bgnd_color();
    charts->addWidget(_series_view);
    _layout->addLayout(charts);

    _values = new marker::view::values(this);
    connect(_values, &marker::view::values::switch_triggered, this, &widget::switch_markers_view_pos);
    _layout->addWidget(_values);
    _values->setModel(chart->chart_markers_model());

    model::series* rows = chart->series_model();
    // Any change in the series model resizes the panel to its widest row.
    connect(rows, &model::series::content_changed, _series_view, &view::series::resize_to_content);
    connect(rows, &model::series::bgnd_color_changed, this, &widget::set_series_bgnd_color);
    connect(chart, &gui::chart::chart::show_series_panel, _series_view, &QWidget::setVisible);
    connect(chart, &gui::chart::chart::get_axis_expand_state, this, &widget::get_axis_expanded_state);
    connect(chart, &gui::chart::chart::set_axis_expand_state, this, &widget::set_axis_expanded_state);
    connect(chart, &gui::chart::chart::save_marker_view, this, &widget::save_markers_view);
    // Queued, so the restore runs from the event loop after the chart's emitting code returns; the
    // slot takes the element by value.
    connect(chart, &gui::chart::chart::restore_marker_view, this, &widget::restore_markers_view, Qt::QueuedConnection);
}

widget::~widget() = default;

void widget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The panel's width and the table's height are recomputed on each resize.
    _series_view->resize_to_content();
    _values->set_height();
}

void widget::set_series_bgnd_color()
{
    _series_view->setStyleSheet(QStringLiteral("QTreeView{background-color: ") +
                                _chart->series_model()->bgnd_color().name() +
                                QStringLiteral(";border-style:none;border-top: 1px solid #808080;border-right: 1px "
                                               "solid #808080;}"));
}

void widget::switch_markers_view_pos(bool detached)
{
    if (detached) {
        // Already detached: a second request opens no second dialog.
        if (_dialog)
            return;
        // Where the table stands now, before it moves into the dialog.
        const QPoint table_corner = _values->mapToGlobal(QPoint(0, 0));
        _dialog = new marker::dialog(_values, this);
        // Saved geometry is used once, when it restores; otherwise the dialog opens 15 px up and
        // left of the table, e.g. a table at (200, 500) gives a dialog at (185, 485).
        if (_saved_geometry.isEmpty() || !_dialog->restoreGeometry(_saved_geometry))
            _dialog->move(table_corner - QPoint(15, 15));
        _saved_geometry.clear();
        _dialog->show();
        return;
    }
    // The table goes back to the end of the vertical layout, under the charts, before the dialog
    // is deleted; _dialog is a QPointer, so it reads null afterwards.
    _layout->addWidget(_values);
    delete _dialog.data();
}

void widget::get_axis_expanded_state(bool& state, QModelIndex index)
{
    state = _series_view->isExpanded(panel_index(index));
}

void widget::set_axis_expanded_state(bool state, QModelIndex index)
{
    _series_view->setExpanded(panel_index(index), state);
}

QModelIndex widget::panel_index(const QModelIndex& index) const
{
    // Indexes of the filter's source model are mapped into the filter; any other index is taken as
    // already the panel's.
    return index.model() == _filter->sourceModel() ? _filter->mapFromSource(index) : index;
}

void widget::save_markers_view(QDomElement& root)
{
    root.setAttribute(QStringLiteral("minimized"), _values->is_minimized() ? 1 : 0);
    root.setAttribute(QStringLiteral("attached"), _values->is_attached() ? 1 : 0);
    // Geometry is written only while detached, as Base64 text.
    if (_dialog)
        root.setAttribute(QStringLiteral("geometry"), QString::fromLatin1(_dialog->saveGeometry().toBase64()));
}

void widget::restore_markers_view(QDomElement root)
{
    // A missing attribute reads as "0"; only the exact text "1" counts as true.
    _values->set_minimized(root.attribute(QStringLiteral("minimized"), QStringLiteral("0")) == QLatin1String("1"));
    _values->set_attached(root.attribute(QStringLiteral("attached"), QStringLiteral("0")) == QLatin1String("1"));
    // A missing geometry gives an empty array, so the next detaching places the dialog by the
    // table.
    _saved_geometry = QByteArray::fromBase64(root.attribute(QStringLiteral("geometry")).toLatin1());
}

} // namespace varn::gui::chart
