#pragma once

#include "gui/gui_export.h"

#include <QtWidgets/QTableView>

class QAction;
class QDomElement;

namespace varn::gui::model {
class series_attrs;
}

namespace varn::gui::view {

// The table of a series_attrs model: a curve chooser in column 0, the list
// of quantities in column 1, the value in column 2, which fits its contents
// while column 1 takes the rest of the width. Its context menu adds a row
// and removes the selected ones.
class VARN_GUI_EXPORT series_attrs : public QTableView
{
    Q_OBJECT

public:
    // `model` is a gui::model::series_attrs whose quantity names are filled
    // already: the list editor takes a copy of them now.
    series_attrs(QAbstractItemModel* model, QWidget* parent);
    ~series_attrs() override;

    // The context menu's entries, for tool buttons beside the table.
    QAction* add_action() const { return _add; }
    QAction* remove_action() const { return _remove; }

public Q_SLOTS:
    void context_menu_request(QPoint pos);
    void remove_parameters();
    virtual void save(QDomElement& element);
    virtual void load(const QDomElement& element);

protected:
    void dataChanged(const QModelIndex& top_left, const QModelIndex& bottom_right,
                     const QList<int>& roles = QList<int>()) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fit_columns();

    gui::model::series_attrs* _attrs;
    QAction* _add;
    QAction* _remove;
};

} // namespace varn::gui::view
