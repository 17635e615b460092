#pragma once

#include "gui/gui_export.h"

#include <QtCore/QAbstractItemModel>

#include <optional>
#include <vector>

namespace varn::gui::chart {
class axis_y;
}

namespace varn::gui::chart::marker {
class single;
}

namespace varn::gui::chart::marker::model {

// The base of the marker editor models: markers one per row, sorted by
// their number, each listed until it announces deleting(). The models never
// delete a marker; the kill editor asks for its deletion and the marker's
// own deleting() takes its row away.
class VARN_GUI_EXPORT settings : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit settings(QObject* parent = nullptr);
    ~settings() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;

    virtual void add_marker(gui::chart::marker::single* m);
    // editor: a colour box whose chosen colour goes to the row's marker.
    virtual void connect_color_editor(QWidget* editor, const QModelIndex& index);
    // editor: a button that deletes the row's marker (later).
    virtual void connect_kill_editor(QWidget* editor, const QModelIndex& index);

    gui::chart::marker::single* marker(int row) const;

public Q_SLOTS:
    virtual void marker_changed() = 0;
    virtual void marker_color_changed();
    virtual void marker_index_changed();
    virtual void marker_deleting();

Q_SIGNALS:
    void changed();

protected:
    // The columns every editor table has: the ID at 0 (number plus one,
    // the visible switch), the axis (its address), the colour and the
    // label (its text, the label switch).
    struct shared_columns
    {
        int axis;
        int color;
        int label;
    };
    QVariant shared_data(const gui::chart::marker::single* m, int column, int role, shared_columns c) const;
    // An edit of a shared column: the answer, or nothing when the column
    // (or, for the check state, any other column) is the model's own.
    std::optional<bool> set_shared_data(gui::chart::marker::single* m, const QModelIndex& index, const QVariant& value,
                                        int role, shared_columns c);
    // Editable from first to last, the ID and the label checkable.
    Qt::ItemFlags editor_flags(const QModelIndex& index, int first_editable, int last_editable, int label) const;

    // The row of the signal's sender, -1 when it is not listed.
    int sender_row() const;
    // An axis address from an editor or a script: one of the y axes of the
    // chart m is on, or that chart's own hidden axis; anything else is null.
    static gui::chart::axis_y* chart_axis(const gui::chart::marker::single* m, const QVariant& address);

    std::vector<gui::chart::marker::single*> _markers;
};

} // namespace varn::gui::chart::marker::model
