#pragma once

#include "gui/gui_export.h"

#include <QtCore/QModelIndex>
#include <QtWidgets/QWidget>

class QAction;
class QCalendarWidget;
class QComboBox;
class QDialog;
class QLineEdit;
class QPushButton;

namespace varn::gui {

class filter_proxy_model;
class log_viewer_model;
class MyTableVeiw;

// The table of log lines in the log dock: the newest 1000 lines the log
// sends, newest on top, filtered by level, search text and date range.
class VARN_GUI_EXPORT log_viewer : public QWidget
{
    Q_OBJECT

public:
    explicit log_viewer(QWidget* parent);

Q_SIGNALS:
    void sgn_get_last_string();

public Q_SLOTS:
    void slt_data_changed();
    void slt_rows_about_to_be_inserted();
    void slt_check_levels(int index);
    void slt_update_search_string();
    void slt_reset_search();
    void slt_dialog_set_datetime();
    void slt_update_dt();
    void slt_set_scroll_range(int min, int max);
    void slt_set_scroll_value();
    void slt_table_click(QModelIndex index);

private:
    void reset_viewer();
    void make_current(const QModelIndex& index);

    filter_proxy_model* _filter;
    MyTableVeiw* _table;
    log_viewer_model* _model;
    QModelIndex _row;
    int _scroll_position = -1;
    QComboBox* _levels;
    QLineEdit* _search;
    QLineEdit* _from;
    QLineEdit* _to;
    QAction* _from_action;
    QAction* _to_action;
    QPushButton* _reset;
    QPushButton* _clear;
    QCalendarWidget* _calendar = nullptr;
    QDialog* _dialog = nullptr;
    // Until the scroll bar first reports its range: an empty table's range.
    int _range_min = 0;
    int _range_max = 0;
};

} // namespace varn::gui
