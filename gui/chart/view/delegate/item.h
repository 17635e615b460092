#pragma once

#include "gui/gui_export.h"

#include <QtWidgets/QStyledItemDelegate>

namespace varn::gui::chart::view::delegate {

// Paints the close icon of the series panel's rows and deletes the axis or
// curve whose icon is pressed. Axis rows show it while the chart has more
// than one axis and is not in individual-axes mode; curve rows when the
// panel allows closing curves. The view's model is a model::series_filter
// over a chart's model::series.
class VARN_GUI_EXPORT item : public QStyledItemDelegate
{
    Q_OBJECT

public:
    item(QObject* parent, bool series_closable, bool axes_closable);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // An icon of size `image` at the right of `cell`, 2 px from its edge and
    // centred vertically.
    static QRect icon_rect(const QRect& cell, const QSize& image);

private:
    // The object of the row whose close icon shows in `index`, or null.
    QObject* closable(const QModelIndex& index) const;
    // The icon for the model's background colour.
    QImage icon(const QModelIndex& index) const;

    bool _series_closable;
    bool _axes_closable;
};

} // namespace varn::gui::chart::view::delegate
