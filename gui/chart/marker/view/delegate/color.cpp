/*
 * Implements the colour-box delegate. Each editor is a gui::color_box with a white two-pixel
 * border, which the settings model connects to its marker. The box is filled from the cell's
 * colour and writes a QColor back on commit.
 */
#include "gui/chart/marker/view/delegate/color.h"

#include "gui/chart/marker/model/settings.h"
#include "gui/color_box.h"

namespace varn::gui::chart::marker::view::delegate {

color::color(QObject* parent)
    : persistent(parent)
{
}

color::~color() = default;

QWidget* color::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* box = new gui::color_box(parent, QStringLiteral("border-color: #ffffff; border-width: 2px; border-style: solid;"));
    box->setMinimumSize(0, 0);
    // index.model() is const, but connect_color_editor needs the model itself. Any other kind of
    // model leaves the box unconnected.
    if (auto* markers = qobject_cast<marker::model::settings*>(const_cast<QAbstractItemModel*>(index.model())))
        markers->connect_color_editor(box, index);
    return box;
}

void color::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* box = qobject_cast<gui::color_box*>(editor);
    // An invalid index leaves the box's colour as it was.
    if (box && index.isValid())
        box->set_color(index.data(Qt::DisplayRole).value<QColor>());
}

void color::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* box = qobject_cast<gui::color_box*>(editor))
        model->setData(index, box->color(), Qt::EditRole);
}

void color::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // A one-pixel inset keeps the cell's edges visible around the box.
    editor->setGeometry(option.rect.adjusted(1, 1, -1, -1));
}

} // namespace varn::gui::chart::marker::view::delegate
