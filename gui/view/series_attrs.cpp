/*
 * Shows a series_attrs model as a table without headers that selects whole rows, and keeps its
 * column widths fitted. Column 0 is edited with the curve-chooser delegate and column 1 with a
 * list of the model's names. Saving, loading and adding or removing rows all go to the model.
 * Column widths are fitted again on show, on resize, and on data changes that start in column 0 or
 * 2.
 */
#include "gui/view/series_attrs.h"

#include "core/logger.h"
#include "gui/chart/model/series.h"
#include "gui/model/series_attrs.h"
#include "gui/view/delegate/combobox.h"
#include "gui/view/delegate/series.h"

#include <QtGui/QAction>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>

#include <algorithm>

namespace varn::gui::view {

series_attrs::series_attrs(QAbstractItemModel* model, QWidget* parent)
    : QTableView(parent)
    , _attrs(dynamic_cast<gui::model::series_attrs*>(model))
    , _add(new QAction(QIcon(QStringLiteral(":/options/add")), tr("Add"), this))
    , _remove(new QAction(QIcon(QStringLiteral(":/options/remove")), tr("Remove"), this))
{
    setModel(model);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Editing starts on a click in an already selected cell or on a key press, so the first click
    // only selects the row.
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(22);
    setShowGrid(false);
    connect(this, &QWidget::customContextMenuRequested, this, &series_attrs::context_menu_request);
    connect(_remove, &QAction::triggered, this, &series_attrs::remove_parameters);
    // _attrs is null when the model is not a gui::model::series_attrs; then no delegates or Add
    // are set up, and Remove stays connected but remove_parameters does nothing.
    if (!_attrs) {
        varn::logger::warning(QStringLiteral("gui"), QStringLiteral("series attribute table without its model"));
        _add->setEnabled(false);
        return;
    }
    setItemDelegateForColumn(0, new delegate::series(_attrs->series_model(), this));
    setItemDelegateForColumn(1, new delegate::combobox(_attrs->names(), this));
    connect(_add, &QAction::triggered, this, [this] { _attrs->add_row(); });
}

series_attrs::~series_attrs() = default;

void series_attrs::context_menu_request(QPoint pos)
{
    auto* menu = new QMenu(this);
    // One menu per request: it goes when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(_add);
    // Remove is offered only while rows are selected.
    if (selectionModel() && selectionModel()->hasSelection())
        menu->addAction(_remove);
    // pos comes in viewport coordinates, so it is mapped from the viewport.
    menu->popup(viewport()->mapToGlobal(pos));
}

void series_attrs::remove_parameters()
{
    if (!_attrs || !selectionModel())
        return;
    // A removed row leaves the selection; the bound only guards against a
    // selection that would not shrink.
    for (int left = _attrs->rowCount(); selectionModel()->hasSelection() && left >= 0; --left) {
        const auto ranges = selectionModel()->selection();
        if (ranges.isEmpty())
            break;
        // The top row of the first range is removed, and the selection is read again on each pass,
        // because a removal shifts the rows below it.
        _attrs->remove_row(ranges.first().topLeft().row());
    }
}

void series_attrs::save(QDomElement& element)
{
    if (_attrs)
        _attrs->save(element);
}

void series_attrs::load(const QDomElement& element)
{
    if (_attrs)
        _attrs->load(element);
}

void series_attrs::dataChanged(const QModelIndex& top_left, const QModelIndex& bottom_right, const QList<int>& roles)
{
    QTableView::dataChanged(top_left, bottom_right, roles);
    // Only the first column of the change is checked; columns 0 and 2 are the ones whose contents
    // set their widths.
    if (top_left.column() == 0 || top_left.column() == 2)
        fit_columns();
}

void series_attrs::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    fit_columns();
}

void series_attrs::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    fit_columns();
}

void series_attrs::fit_columns()
{
    if (!model())
        return;
    resizeColumnToContents(0);
    // Column 0 fits its contents but is never narrower than 120.
    setColumnWidth(0, std::max(columnWidth(0), 120));
    resizeColumnToContents(2);
    // The available width is the horizontal scroll bar's width when that bar is shown, else the
    // widget's width, less the vertical bar when it is shown.
    int width = horizontalScrollBar()->isVisible() ? horizontalScrollBar()->width() : this->width();
    if (verticalScrollBar()->isVisible())
        width -= verticalScrollBar()->width();
    // Column 1 takes the rest; for example, 400 wide with no bars, column 0 at 120 and column 2 at
    // 60 give column 1 400 − 120 − 60 − 3 = 217.
    setColumnWidth(1, width - columnWidth(0) - columnWidth(2) - 3);
}

} // namespace varn::gui::view
