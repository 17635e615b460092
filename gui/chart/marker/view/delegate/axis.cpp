/*
 * Implements the y-axis chooser for top-level marker rows, and child rows fall through to
 * QStyledItemDelegate. The cell holds an axis address as a qulonglong. setEditorData matches that
 * address against the chart's y axes to pick a combo row. setModelData turns the chosen row back
 * into an address, and the "all" row gives the marker series' axis. The combo's choices come from
 * axis_model wrapped around the chart's series model, and series_chagned commits each change at
 * once.
 */
#include "gui/chart/marker/view/delegate/axis.h"

#include "gui/chart/marker/view/delegate/axis_model.h"
#include "gui/chart/axis_y.h"
#include "gui/chart/chart.h"
#include "gui/chart/model/series.h"
#include "gui/chart/series.h"

#include <QtCore/QSignalBlocker>
#include <QtWidgets/QComboBox>

namespace varn::gui::chart::marker::view::delegate {

axis::axis(QAbstractItemModel* series_model, gui::chart::series* marker_series, QObject* parent)
    : persistent(parent)
    , _model(new axis_model(this))
    , _marker_series(marker_series)
{
    // The proxy lists the series model's rows and adds "all" last.
    _model->setSourceModel(series_model);
}

axis::~axis() = default;

void axis::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Top-level cells paint nothing here, since their combo box is what shows.
    if (index.parent().isValid())
        QStyledItemDelegate::paint(painter, option, index);
}

QSize axis::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.parent().isValid())
        return QStyledItemDelegate::sizeHint(option, index);
    // The model's Qt::SizeHintRole is used when it is given.
    return persistent::sizeHint(option, index);
}

QWidget* axis::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.parent().isValid())
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto* box = new QComboBox(parent);
    box->setStyleSheet(chooser_style());
    // This lets the box shrink to the cell's size.
    box->setMinimumSize(0, 0);
    box->setModel(_model);
    connect(box, &QComboBox::currentIndexChanged, this, &axis::series_chagned);
    return box;
}

void axis::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* box = qobject_cast<QComboBox*>(editor);
    if (index.parent().isValid() || !box) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    // The address is only compared with the chart's own axes: an unknown
    // one is never used as an axis, and shows "all".
    const qulonglong address = index.data(Qt::DisplayRole).toULongLong();
    // "all" is the fallback when no axis matches, for example for address 0.
    int row = _model->all_row();
    if (auto* series_model = qobject_cast<gui::chart::model::series*>(_model->sourceModel())) {
        const gui::chart::chart* owner = series_model->parent_chart();
        for (int i = 0; i < owner->axes_y_count(); ++i) {
            if (qulonglong(quintptr(owner->axis_y_at(i))) == address) {
                // The identity proxy keeps source rows in place, so the series model's row is also
                // the combo row.
                row = series_model->index_of(owner->axis_y_at(i)).row();
                break;
            }
        }
    }
    // Showing the model's value is no choice of the user's.
    const QSignalBlocker quiet(box);
    // Blocking signals keeps series_chagned from committing the model's own value back.
    box->setCurrentIndex(row);
}

void axis::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* box = qobject_cast<QComboBox*>(editor);
    if (index.parent().isValid() || !box) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    const int i = box->currentIndex();
    QObject* chosen = nullptr;
    auto* series_model = qobject_cast<gui::chart::model::series*>(_model->sourceModel());
    // For example, with 3 axes, rows 0 to 2 pick those axes. Row 3 ("all") or -1 falls through to
    // the marker series' y axis.
    if (series_model && i >= 0 && i < series_model->rowCount())
        chosen = series_model->axis_at(series_model->index(i, 0));
    else if (_marker_series)
        chosen = _marker_series->axis_y();
    // If neither source gives an axis, the cell keeps its old value.
    if (chosen)
        model->setData(index, qulonglong(quintptr(chosen)), Qt::EditRole);
}

void axis::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.parent().isValid()) {
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
        return;
    }
    // The box is inset by one pixel on each side so the cell's edges stay visible.
    editor->setGeometry(option.rect.adjusted(1, 1, -1, -1));
}

void axis::series_chagned(int)
{
    auto* box = qobject_cast<QComboBox*>(sender());
    if (!box)
        return;
    // With the focus gone the view commits the choice; a box that never had
    // the focus (a choice by the wheel) commits here.
    if (box->hasFocus())
        box->clearFocus();
    else
        Q_EMIT commitData(box);
}

} // namespace varn::gui::chart::marker::view::delegate
