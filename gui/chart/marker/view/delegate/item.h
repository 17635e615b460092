#pragma once

#include "gui/gui_export.h"

#include <QtWidgets/QItemDelegate>

namespace varn::gui::chart::marker::view::delegate {

// The cell painter of the marker values table: the model's background and
// text colours, the text centred, an icon centred in a 16 x 16 square, and
// dark-grey borders that group each marker's number and value columns.
// Selection and focus are not drawn.
class VARN_GUI_EXPORT item : public QItemDelegate
{
    Q_OBJECT

public:
    explicit item(QObject* parent);
    ~item() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace varn::gui::chart::marker::view::delegate
