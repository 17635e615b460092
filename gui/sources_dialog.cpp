/*
 * A dialog with a check-box tree over a selection model that wraps the data model, and
 * right-aligned Cancel and OK buttons. get_selections passes the checked channels out through the
 * selection model. The show and hide events clear the checks and carry the window geometry from
 * one showing to the next.
 */
#include "gui/sources_dialog.h"

#include "core/data_model.h"
#include "core/selection_data_model.h"
#include "gui/selection_tree.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>

namespace varn::gui {

sources_dialog::sources_dialog(data_model* model, QWidget* parent)
    : QDialog(parent, Qt::Dialog), _selection(new selection_data_model(this, 0))
{
    setWindowTitle(tr("Select data sources"));
    _selection->setSourceModel(model);
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(3, 3, 3, 3);
    _tree = new selection_tree(_selection, this);
    _layout->addWidget(_tree);
    _buttons = new QHBoxLayout();
    // The expanding spacer pushes the two buttons to the right edge.
    _buttons->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* cancel = new QPushButton(tr("Cancel"), this);
    auto* ok = new QPushButton(tr("OK"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    _buttons->addWidget(cancel);
    _buttons->addWidget(ok);
    _layout->addLayout(_buttons);
}

void sources_dialog::get_selections(std::back_insert_iterator<std::vector<analog_data*>> out) const
{
    _selection->get_selections(out);
}

void sources_dialog::showEvent(QShowEvent* event)
{
    _selection->clear();
    _tree->expandAll();
    // Empty until the first hide, so the first showing keeps the layout's default size.
    if (!_geometry.isEmpty())
        restoreGeometry(_geometry);
    QDialog::showEvent(event);
}

void sources_dialog::hideEvent(QHideEvent* event)
{
    _geometry = saveGeometry();
    QDialog::hideEvent(event);
}

} // namespace varn::gui
