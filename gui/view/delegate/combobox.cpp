#include "gui/view/delegate/combobox.h"

#include "gui/model/series_attrs.h"

#include <QtWidgets/QComboBox>

namespace varn::gui::view::delegate {

combobox::combobox(const QStringList& items, QObject* parent)
    : QStyledItemDelegate(parent), _items(items)
{
}

combobox::~combobox() = default;

QWidget* combobox::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* box = new QComboBox(parent);
    box->addItems(_items);
    // Losing the focus ends the edit and commits it.
    connect(box, &QComboBox::currentIndexChanged, box, [box] { box->clearFocus(); }, Qt::DirectConnection);
    return box;
}

void combobox::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* box = qobject_cast<QComboBox*>(editor);
    if (!box || !index.isValid())
        return;
    // The cell's index points at the row's type, in the model it is made
    // for; another model's pointer means something else.
    const int type = dynamic_cast<const gui::model::series_attrs*>(index.model())
                         ? *static_cast<const int*>(index.internalPointer())
                         : box->findText(index.data().toString());
    // Showing the current choice is no choice.
    const QSignalBlocker quiet(box);
    box->setCurrentIndex(type >= 0 && type < box->count() ? type : -1);
}

void combobox::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    // Nothing chosen (a type outside the list) is no edit.
    auto* box = qobject_cast<QComboBox*>(editor);
    if (box && box->currentIndex() >= 0)
        model->setData(index, box->currentIndex(), Qt::EditRole);
}

} // namespace varn::gui::view::delegate
