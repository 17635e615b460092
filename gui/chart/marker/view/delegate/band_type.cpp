/*
 * Implements the band value-type chooser. createEditor fills a combo box from the row's band
 * marker and sends its index changes straight to the marker's set_type. setEditorData and
 * setModelData move the type between the cell and the box as an item index. A row whose marker is
 * not a band marker gets an empty box.
 */
#include "gui/chart/marker/view/delegate/band_type.h"

#include "gui/chart/marker/band/marker.h"
#include "gui/chart/marker/model/settings.h"

#include <QtWidgets/QComboBox>

namespace varn::gui::chart::marker::view::delegate {

band_type::band_type(QObject* parent)
    : persistent(parent)
{
}

band_type::~band_type() = default;

QWidget* band_type::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* box = new QComboBox(parent);
    box->setStyleSheet(chooser_style());
    box->setFrame(false);
    const auto* markers = qobject_cast<const marker::model::settings*>(index.model());
    // The marker is looked up by the cell's row in the settings model.
    if (auto* m = qobject_cast<band::marker*>(markers ? markers->marker(index.row()) : nullptr)) {
        box->addItems(m->value_types());
        // The signals are not blocked, so the setCurrentIndex in setEditorData also reaches
        // set_type when it changes the index.
        connect(box, &QComboBox::currentIndexChanged, m, &band::marker::set_type);
    }
    return box;
}

void band_type::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* box = qobject_cast<QComboBox*>(editor))
        box->setCurrentIndex(index.data(Qt::DisplayRole).toInt());
}

void band_type::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* box = qobject_cast<QComboBox*>(editor))
        model->setData(index, box->currentIndex(), Qt::EditRole);
}

void band_type::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}

} // namespace varn::gui::chart::marker::view::delegate
