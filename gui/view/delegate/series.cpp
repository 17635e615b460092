#include "gui/view/delegate/series.h"

#include "gui/chart/model/selector.h"
#include "gui/chart/view/selector.h"
#include "gui/model/series_attrs.h"

namespace varn::gui::view::delegate {

series::series(QAbstractItemModel* series_model, QObject* parent)
    : QStyledItemDelegate(parent)
    , _selector(new gui::chart::model::selector(this))
{
    _selector->setSourceModel(series_model);
}

series::~series() = default;

QWidget* series::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* box = new gui::chart::view::selector(_selector, parent);
    // Losing the focus ends the edit and commits it.
    connect(box, &QComboBox::currentIndexChanged, box, [box] { box->clearFocus(); }, Qt::DirectConnection);
    return box;
}

void series::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* box = qobject_cast<gui::chart::view::selector*>(editor);
    if (!box || !index.isValid())
        return;
    // The curve is read from the row of the model it belongs to, not from a
    // pointer of whatever model the index comes from.
    const auto* attrs = dynamic_cast<const gui::model::series_attrs*>(index.model());
    // Showing the current curve is no choice.
    const QSignalBlocker quiet(box);
    box->set_current_series(attrs ? attrs->curve(index.row()) : nullptr);
}

void series::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* box = qobject_cast<gui::chart::view::selector*>(editor);
    if (box)
        model->setData(index, QVariant::fromValue(quint64(quintptr(box->current_series()))), Qt::EditRole);
}

} // namespace varn::gui::view::delegate
