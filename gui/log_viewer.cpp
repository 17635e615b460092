/*
 * Shows the log in a table with a tool row: a level combo box, a search field, from and to
 * date-time fields with calendar actions, and Reset and Clear buttons. Lines arrive from the
 * logger into log_viewer_model, are filtered by filter_proxy_model and are shown in the table. The
 * viewer keeps a current row `_row` and the last scroll value `_scroll_position`. When rows are
 * inserted it scrolls back to that row, and when the user scrolls it moves the current row by as
 * many steps as the bar moved. The constructor ends by asking the logger for its last string.
 */
#include "gui/log_viewer.h"

#include "core/logger.h"
#include "gui/MyTableVeiw.h"
#include "gui/filter_proxy_model.h"
#include "gui/log_viewer_model.h"
#include "gui/modal.h"

#include <QtCore/QTime>
#include <QtGui/QAction>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStyle>

#include <algorithm>

namespace varn::gui {

namespace {

// The from and to fields are read to the second, while the filter reads line times with
// milliseconds.
const QString field_format = QStringLiteral("dd.MM.yyyy hh:mm:ss");

// For example, two_digits(7) gives "07" and two_digits(12) gives "12".
QString two_digits(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

} // namespace

log_viewer::log_viewer(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(2);
    auto* tools = new QHBoxLayout;
    layout->addLayout(tools);

    _levels = new QComboBox(this);
    _search = new QLineEdit(this);
    _search->setClearButtonEnabled(true);
    _search->setPlaceholderText(QStringLiteral("Search text ..."));
    _from = new QLineEdit(this);
    _from->setClearButtonEnabled(true);
    _from->setPlaceholderText(QStringLiteral("from ..."));
    _to = new QLineEdit(this);
    _to->setClearButtonEnabled(true);
    _to->setPlaceholderText(QStringLiteral("to ..."));
    const QIcon calendar_icon = style()->standardIcon(QStyle::SP_TitleBarNormalButton);
    _from_action = _from->addAction(calendar_icon, QLineEdit::LeadingPosition);
    _to_action = _to->addAction(calendar_icon, QLineEdit::LeadingPosition);
    _reset = new QPushButton(QStringLiteral("Reset search"), this);
    _clear = new QPushButton(QStringLiteral("Clear"), this);

    tools->addWidget(_levels);
    tools->addWidget(_search);
    auto* range = new QHBoxLayout;
    range->addWidget(_from);
    range->addWidget(new QLabel(QStringLiteral(" - "), this));
    range->addWidget(_to);
    tools->addLayout(range);
    tools->addWidget(_reset);
    tools->addWidget(_clear);

    _table = new MyTableVeiw(this);
    layout->addWidget(_table);

    _model = new log_viewer_model(this);
    auto* log = logger::getInstance();
    // The log lives on its own thread: these connections are queued.
    connect(log, &logger::sgn_reset_viewer, this, &log_viewer::reset_viewer);
    connect(log, &logger::sgn_send_to_viewer, _model, &log_viewer_model::slt_append_string);
    connect(this, &log_viewer::sgn_get_last_string, log, &logger::slt_get_last_string);

    _filter = new filter_proxy_model(this);
    _filter->setSourceModel(_model);
    _table->setModel(_filter);
    _table->verticalHeader()->hide();
    _table->setAutoScroll(false);
    _table->verticalHeader()->setDefaultSectionSize(5);
    _table->setSelectionMode(QAbstractItemView::SingleSelection);
    _table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Column 4 takes up whatever width the other columns leave.
    _table->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    QPalette p = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Highlight, Qt::white);
        p.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    setPalette(p);

    connect(_model, &QAbstractItemModel::rowsAboutToBeInserted, this, &log_viewer::slt_rows_about_to_be_inserted);
    connect(_model, &QAbstractItemModel::rowsInserted, this, &log_viewer::slt_data_changed);
    connect(_table, &QAbstractItemView::clicked, this, &log_viewer::slt_table_click);
    connect(_table->verticalScrollBar(), &QScrollBar::rangeChanged, this, &log_viewer::slt_set_scroll_range);
    connect(_table->verticalScrollBar(), &QScrollBar::valueChanged, this, &log_viewer::slt_set_scroll_value);
    connect(_levels, &QComboBox::currentIndexChanged, this, &log_viewer::slt_check_levels);
    // The items are added after the connection: the first item moves the current index from -1 to
    // 0, so slot 0 runs and replaces the filter's default levels, which include DEBUG, with
    // "INFO|WARNING|ERROR".
    _levels->addItems({QStringLiteral("info"), QStringLiteral("warning"), QStringLiteral("error"),
                       QStringLiteral("debug")});
    connect(_search, &QLineEdit::textChanged, this, &log_viewer::slt_update_search_string);
    connect(_from, &QLineEdit::textChanged, this, &log_viewer::slt_update_dt);
    connect(_to, &QLineEdit::textChanged, this, &log_viewer::slt_update_dt);
    connect(_from_action, &QAction::triggered, this, &log_viewer::slt_dialog_set_datetime);
    connect(_to_action, &QAction::triggered, this, &log_viewer::slt_dialog_set_datetime);
    connect(_reset, &QPushButton::clicked, this, &log_viewer::slt_reset_search);
    // Clear empties only the model; reset_viewer also forgets the current row and the scroll
    // value.
    connect(_clear, &QPushButton::clicked, _model, &log_viewer_model::clear);

    // This is emitted only after every connection above exists.
    Q_EMIT sgn_get_last_string();
}

void log_viewer::reset_viewer()
{
    _row = QModelIndex();
    _scroll_position = 0;
    _model->clear();
}

void log_viewer::make_current(const QModelIndex& index)
{
    _row = index;
    _table->setCurrentIndex(index);
}

void log_viewer::slt_check_levels(int index)
{
    // The indexes map to info (INFO, WARNING and ERROR), warning (WARNING and ERROR), error (ERROR
    // only) and debug (DEBUG only). An index outside 0 to 3, such as -1, gives an empty set, which
    // rejects every line.
    static const char* const sets[] = {"INFO|WARNING|ERROR", "WARNING|ERROR", "ERROR", "DEBUG"};
    _filter->set_levels(index >= 0 && index < 4 ? QString::fromLatin1(sets[index]) : QString());
}

void log_viewer::slt_update_search_string()
{
    const QString text = _search->text();
    // An empty field turns the search off; any text turns it on.
    _filter->set_search(text.isEmpty() ? QString() : text, !text.isEmpty());
}

void log_viewer::slt_update_dt()
{
    bool on = false;
    // The range is considered only when both fields have text; otherwise it is switched off.
    if (!_from->text().isEmpty() && !_to->text().isEmpty()) {
        const QDateTime from = QDateTime::fromString(_from->text(), field_format);
        const QDateTime to = QDateTime::fromString(_to->text(), field_format);
        // Invalid orders before every valid date-time, as in the filter.
        const bool later = from.isValid() && (!to.isValid() || to < from);
        if (!later) {
            _filter->set_range(from, to);
            on = true;
        } else {
            modal::message(QMessageBox::Warning, this, QStringLiteral("Warning"),
                           QStringLiteral("Date From must be earlier than Date To"));
        }
    }
    // The range filter stays off unless a pair was accepted, including after a warning.
    _filter->set_range_on(on);
}

void log_viewer::slt_reset_search()
{
    _search->clear();
    _from->clear();
    _to->clear();
    // Clearing the fields already fires their textChanged slots; these calls set both filters off
    // directly as well.
    _filter->set_search(QString(), false);
    _filter->set_range_on(false);
}

void log_viewer::slt_dialog_set_datetime()
{
    // Only the two calendar actions open the dialog; any other sender is ignored.
    const bool from_field = sender() == _from_action;
    if (!from_field && sender() != _to_action)
        return;
    _dialog = new QDialog(this);
    // Without delete-on-close, the dialog outlives exec, so its calendar and spin boxes can still
    // be read; it is removed further down.
    _dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    _dialog->setModal(true);
    _dialog->setWindowTitle(QStringLiteral("Select date and time"));
    auto* layout = new QVBoxLayout(_dialog);
    _calendar = new QCalendarWidget(_dialog);
    _calendar->setSelectedDate(QDate::currentDate());
    layout->addWidget(_calendar);

    const QTime now = QTime::currentTime();
    auto* time_row = new QHBoxLayout;
    // Each spin box runs from 0 to `max` and starts at the current time; for example, the hour box
    // runs 0 to 23.
    auto spin = [&](int max, int value) {
        auto* box = new QSpinBox(_dialog);
        box->setRange(0, max);
        box->setValue(value);
        return box;
    };
    auto* hour = spin(23, now.hour());
    auto* minute = spin(59, now.minute());
    auto* second = spin(59, now.second());
    time_row->addStretch();
    time_row->addWidget(hour);
    time_row->addWidget(new QLabel(QStringLiteral(":"), _dialog));
    time_row->addWidget(minute);
    time_row->addWidget(new QLabel(QStringLiteral(":"), _dialog));
    time_row->addWidget(second);
    time_row->addStretch();
    layout->addLayout(time_row);

    auto* buttons = new QHBoxLayout;
    // "ОК" in Cyrillic letters, as the program has always shown it.
    auto* ok = new QPushButton(QStringLiteral("&\u041E\u041A"), _dialog);
    ok->setObjectName(QStringLiteral("btn_ok"));
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), _dialog);
    cancel->setObjectName(QStringLiteral("btn_cancel"));
    connect(ok, &QPushButton::clicked, _dialog, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, _dialog, &QDialog::reject);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // exec runs a nested event loop; keeping the pointer locally lets the code below tell whether
    // `_dialog` still names this dialog afterwards.
    QDialog* dialog = _dialog;
    if (dialog->exec() == QDialog::Accepted) {
        // Picking 9, 5 and 3 gives the selected date followed by "09:05:03", which matches
        // `field_format`. setText then fires textChanged, which runs slt_update_dt.
        const QString text = _calendar->selectedDate().toString(QStringLiteral("dd.MM.yyyy ")) +
                             two_digits(hour->value()) + QLatin1Char(':') + two_digits(minute->value()) +
                             QLatin1Char(':') + two_digits(second->value());
        (from_field ? _from : _to)->setText(text);
    }
    // Only the last dialog is kept; earlier ones go.
    if (_dialog == dialog) {
        // deleteLater frees the dialog once control returns to the event loop.
        dialog->deleteLater();
        _dialog = nullptr;
        _calendar = nullptr;
    }
}

void log_viewer::slt_set_scroll_range(int min, int max)
{
    // These bounds clamp the target row in slt_set_scroll_value.
    _range_min = min;
    _range_max = max;
}

void log_viewer::slt_table_click(QModelIndex index)
{
    make_current(index);
    // The scroll value at the click becomes the base from which later scroll steps are counted.
    _scroll_position = _table->verticalScrollBar()->value();
}

void log_viewer::slt_rows_about_to_be_inserted()
{
    // Before rows arrive, the current row and the scroll value are saved so that slt_data_changed
    // can return to them.
    _row = _table->currentIndex();
    _scroll_position = _table->verticalScrollBar()->value();
}

void log_viewer::slt_data_changed()
{
    auto* bar = _table->verticalScrollBar();
    // More than 4 steps above the bottom centres the saved row, otherwise it goes to the top; for
    // example, a maximum of 100 with a value of 90 centres it.
    _table->scrollTo(_row, bar->maximum() - bar->value() > 4 ? QAbstractItemView::PositionAtCenter
                                                             : QAbstractItemView::PositionAtTop);
    _scroll_position = bar->value();
}

void log_viewer::slt_set_scroll_value()
{
    auto* bar = _table->verticalScrollBar();
    const int v = bar->value();
    // Reaching the top of the range clears the current row.
    if (v == _range_min) {
        make_current(QModelIndex());
        _scroll_position = v;
        return;
    }
    // Without a current row, the row at the viewport's centre becomes current, and the difference
    // below counts from the present value.
    if (!_row.isValid()) {
        make_current(_table->indexAt(_table->viewport()->rect().center()));
        _scroll_position = v;
    }
    int target = _row.row();
    bool moved = false;
    const int d = v - _scroll_position;
    // When the user works the bar, the current row moves by the same difference. For example, row
    // 10, a saved value of 5 and a new value of 8 give row 13, clamped to the range.
    if (bar->isSliderDown() || bar->hasFocus() || bar->underMouse()) {
        if (d != 0) {
            target = d > 0 ? std::min(_row.row() + d, _range_max) : std::max(_row.row() + d, _range_min);
            moved = true;
        }
    } else if (_table->wheel_direction == 1) {
        _table->wheel_direction = 0;
        if (d > 0) {
            target = std::min(_row.row() + d, _range_max);
            moved = true;
        }
    } else if (_table->wheel_direction == 2) {
        _table->wheel_direction = 0;
        if (d < 0) {
            target = std::max(_row.row() + d, _range_min);
            moved = true;
        }
    } else {
        // Scrolling from any other source, such as scrollTo after an insert, leaves the current
        // row and the saved value alone.
        return;
    }
    if (moved) {
        // max with 0 keeps the column valid when `_row` has no column (-1).
        make_current(_filter->index(target, std::max(_row.column(), 0)));
        _scroll_position = v;
    }
}

} // namespace varn::gui
