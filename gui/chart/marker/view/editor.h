#pragma once

#include "gui/gui_export.h"

#include <QtCore/QPointer>
#include <QtWidgets/QTreeView>

#include <functional>
#include <utility>
#include <vector>

class QStyledItemDelegate;

namespace varn::gui::chart {
class chart;
}

namespace varn::gui::chart::marker::model {
class settings;
}

namespace varn::gui::chart::marker::view {

// What the marker editor tables share: one row per marker of a chart's
// marker model, with editors that stay open in their editor columns (a
// y-axis chooser, a colour box, a remove button, ...). A table is unbound,
// bound to one chart and model, or unbound again when the chart announces
// deleting(); binding anew tears the delegates and connections down first.
class VARN_GUI_EXPORT editor : public QTreeView
{
    Q_OBJECT

public:
    ~editor() override;

    gui::chart::chart* bound_chart() const { return _chart; }
    marker::model::settings* bound_model() const { return _markers; }

public Q_SLOTS:
    void open_persistent_editors();
    void markers_row_inserted(const QModelIndex& parent, int first, int last);
    void reset_chart();

protected:
    // A delegate column and the factory of its delegate (for a chart, with
    // the table as parent), in the order they are installed.
    using delegate_column = std::pair<int, std::function<QStyledItemDelegate*(gui::chart::chart*, QObject*)>>;
    static delegate_column axis_column(int column);
    static delegate_column color_column(int column);
    static delegate_column kill_column(int column);

    // columns: the delegate columns, each with an editor that stays open;
    // kill_column gets the fixed width of its button.
    editor(std::vector<delegate_column> columns, int kill_column, QWidget* parent);

    void bind(gui::chart::chart* chart, marker::model::settings* markers);

private:
    void open_editors(const QModelIndex& parent, int first, int last);

    const std::vector<delegate_column> _columns;
    const int _kill_column;
    QPointer<gui::chart::chart> _chart;
    QPointer<marker::model::settings> _markers;
};

} // namespace varn::gui::chart::marker::view
