#pragma once

#include "gui/chart/marker/view/delegate/persistent.h"

namespace varn::gui::chart::marker::view::delegate {

// The value-type chooser of a band-marker row: the quantities the row's
// marker computes; a choice goes straight to the marker.
class VARN_GUI_EXPORT band_type : public persistent
{
    Q_OBJECT

public:
    explicit band_type(QObject* parent = nullptr);
    ~band_type() override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
};

} // namespace varn::gui::chart::marker::view::delegate
