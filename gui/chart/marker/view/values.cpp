/*
 * Builds the marker values table and keeps its size fitted to its content. The constructor wires
 * both custom headers and a corner panel holding the Detach and Minimize buttons. The headers, the
 * corner panel and the table body all forward presses and left-button drags as global positions,
 * so a listener can move the table. set_height is the one place that computes column widths,
 * number-column spans and the table's size limits. It runs directly on data, scrollbar and state
 * changes, and through a zero-delay single-shot timer when rows or columns are added or removed.
 */
#include "gui/chart/marker/view/values.h"

#include "gui/chart/marker/view/delegate/item.h"
#include "gui/chart/marker/view/header/values.h"
#include "gui/chart/marker/view/header/values_horz.h"

#include "gui/chart/marker/model/values.h"
#include "gui/chart/marker/single.h"
#include "gui/two_state_icon.h"

#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QToolButton>

#include <algorithm>

namespace varn::gui::chart::marker::view {

namespace {

// Zero padding in both the normal and the pressed state keeps the 9-pixel icon in place inside the
// fixed 15-pixel button.
QToolButton* corner_button(QWidget* parent, QAction* action)
{
    auto* button = new QToolButton(parent);
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    button->setIconSize(QSize(9, 9));
    button->setFixedSize(15, 15);
    button->setStyleSheet(QStringLiteral("QToolButton {   padding: 0px;}QToolButton:pressed {   padding: 0px;}"));
    return button;
}

} // namespace

values::values(QWidget* parent)
    : QTableView(parent)
    , _corner(new QWidget(this))
    , _detach(new QAction(tr("Detach"), this))
    , _minimize(new QAction(tr("Minimize"), this))
    , _height_timer(new QTimer(this))
{
    setContentsMargins(0, 0, 0, 0);
    setAutoFillBackground(true);

    _corner->setAutoFillBackground(true);
    _corner->setContentsMargins(0, 0, 0, 0);
    auto* corner_layout = new QHBoxLayout(_corner);
    corner_layout->setContentsMargins(0, 0, 0, 0);
    corner_layout->setSpacing(2);
    corner_layout->addWidget(corner_button(_corner, _detach));
    corner_layout->addWidget(corner_button(_corner, _minimize));
    corner_layout->addItem(new QSpacerItem(5, 5, QSizePolicy::Expanding, QSizePolicy::Minimum));

    _detach->setCheckable(true);
    _detach->setIcon(gui::two_state_icon(QStringLiteral(":/common/fix_off"), QStringLiteral(":/common/fix_on")));
    // The connection is queued, so attachement_changed runs once control is back in the event loop
    // rather than inside the toggle itself.
    connect(_detach, &QAction::toggled, this, &values::attachement_changed, Qt::QueuedConnection);
    _minimize->setCheckable(true);
    _minimize->setIcon(gui::two_state_icon(QStringLiteral(":/chart/up_shift"), QStringLiteral(":/chart/down_shift")));
    // The connection is direct, so minimize_changing and minimize_changed bracket the resize
    // within the toggle itself.
    connect(_minimize, &QAction::toggled, this, &values::set_minimize_state, Qt::DirectConnection);

    setItemDelegate(new delegate::item(this));
    setCornerButtonEnabled(false);
    setShowGrid(false);
    const QFont small(QStringLiteral("MS Shell Dlg 2"), 8);
    setFont(small);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);

    auto* rows = new header::values(this);
    setVerticalHeader(rows);
    rows->setFont(small);
    connect(rows, &header::values::mouse_pressed, this, &values::mouse_pressed);
    connect(rows, &header::values::mouse_moved, this, &values::mouse_moved);
    rows->setDefaultSectionSize(18);
    rows->setSectionResizeMode(QHeaderView::Fixed);

    auto* columns = new header::values_horz(this);
    setHorizontalHeader(columns);
    columns->setFont(small);
    connect(columns, &header::values_horz::mouse_pressed, this, &values::mouse_pressed);
    connect(columns, &header::values_horz::mouse_moved, this, &values::mouse_moved);
    connect(columns, &header::values_horz::section_clicked, this, &values::section_clicked);
    columns->setMaximumHeight(16);
    columns->setMinimumSectionSize(0);

    // No model is set yet at this point, so this call gives the table a size of zero by zero.
    set_height();
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->installEventFilter(this);
    _corner->installEventFilter(this);

    // A zero-interval single-shot timer merges several count changes made in one event-loop pass
    // into a single set_height call, made after the views have processed those changes.
    _height_timer->setSingleShot(true);
    _height_timer->setInterval(0);
    connect(_height_timer, &QTimer::timeout, this, &values::set_height, Qt::QueuedConnection);
}

values::~values() = default;

bool values::is_attached() const
{
    return _detach->isChecked();
}

void values::set_attached(bool detached)
{
    _detach->setChecked(detached);
}

bool values::is_minimized() const
{
    return _minimize->isChecked();
}

void values::set_minimized(bool minimized)
{
    _minimize->setChecked(minimized);
}

void values::setModel(QAbstractItemModel* m)
{
    QTableView::setModel(m);
    if (!m)
        return;
    // Row and column count changes only start the timer, while colour changes and switch-position
    // changes act at once.
    connect(m, &QAbstractItemModel::rowsInserted, this, &values::rows_and_columns_count_changed);
    connect(m, &QAbstractItemModel::rowsRemoved, this, &values::rows_and_columns_count_changed);
    connect(m, &QAbstractItemModel::columnsInserted, this, &values::rows_and_columns_count_changed);
    connect(m, &QAbstractItemModel::columnsRemoved, this, &values::rows_and_columns_count_changed);
    if (auto* markers = qobject_cast<marker::model::values*>(m)) {
        connect(markers, &marker::model::values::color_changed, this, &values::markers_color_changed);
        connect(markers, &marker::model::values::switch_view_pos_changed, this, &values::set_height);
    }
    // The style is applied on every model change so it matches the new model; a model that is not
    // a marker::model::values leaves the style as it was.
    markers_color_changed();
}

void values::rows_and_columns_count_changed(const QModelIndex&, int, int)
{
    _height_timer->start();
}

void values::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    _height_timer->start();
}

void values::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
}

void values::dataChanged(const QModelIndex& top_left, const QModelIndex& bottom_right, const QList<int>& roles)
{
    // Sizes are recomputed before the base view handles the change, because column widths depend
    // on the texts in row 0.
    set_height();
    QTableView::dataChanged(top_left, bottom_right, roles);
}

void values::set_height()
{
    QAbstractItemModel* m = model();
    if (!m) {
        setMinimumSize(0, 0);
        setMaximumSize(0, 0);
        return;
    }
    const int rows = m->rowCount();
    const int columns = m->columnCount();
    // The table is visible only with at least one curve row and at least three columns, meaning
    // column 0 plus one marker's number and value pair. For example, 2 rows and 1 column emit
    // false, and the height stays 0.
    const bool shown = rows >= 1 && columns >= 3;
    Q_EMIT visible_changed(shown);

    QHeaderView* top = horizontalHeader();
    int width = 0;
    int height = 0;
    if (shown) {
        width = verticalHeader()->width();
        // The corner panel covers the row header's width over the column header, one pixel in from
        // the top-left corner.
        _corner->setGeometry(1, 1, width, top->height() - 1);
        _corner->raise();
        height = top->height();
        for (int r = 0; r < rows; ++r)
            height += rowHeight(r);
        if (horizontalScrollBar()->isVisible())
            height += horizontalScrollBar()->height();
    }

    // A marker's number stands once for every row; it spans them.
    clearSpans();
    // Each column is sized to its row-0 text plus 10 pixels, so a number text 30 pixels wide gives
    // a column 40 pixels wide.
    const QFontMetrics metrics(font());
    for (int i = 0; i < columns; ++i) {
        const QString text = m->data(m->index(0, i)).toString();
        setColumnWidth(i, metrics.boundingRect(text).width() + 10);
        // Column 0 and the odd number columns stay fixed and are summed directly; the even value
        // columns resize to their content, so their width is estimated below.
        if (i == 0 || i % 2 == 1) {
            top->setSectionResizeMode(i, QHeaderView::Fixed);
            // With a single row there is nothing to span, and the earlier clearSpans removes any
            // spans left from a larger row count.
            if (i % 2 == 1 && rows > 1)
                setSpan(0, i, rows, 1);
            width += columnWidth(i);
        } else {
            top->setSectionResizeMode(i, QHeaderView::ResizeToContents);
            // What the header makes of the column at its next layout.
            width += std::max(sizeHintForColumn(i), top->sectionSizeHint(i));
        }
    }
    if (verticalScrollBar()->isVisible())
        width += verticalScrollBar()->width();

    // Two pixels are added for the frame. When minimised, only the column header's height remains,
    // while an empty table keeps a height of 0.
    int h = height > 0 ? height + 2 : 0;
    if (is_minimized() && h > 0)
        h = top->height();
    // While detached, the height may shrink below h but never grow past it.
    if (_detach->isChecked()) {
        // Floating: as wide as the content.
        const int w = width > 0 ? width + 2 : 0;
        setMinimumSize(w, 0);
        setMaximumSize(w, h);
    } else {
        // While attached, the height is exactly h, capped at half the parent: content 250 pixels
        // high in a 400-pixel parent gives 200.
        if (QWidget* p = parentWidget(); p && h > p->height() / 2)
            h = p->height() / 2;
        setMinimumSize(0, h);
        setMaximumSize(10000, h);
    }
}

void values::attachement_changed(bool checked)
{
    // Detaching sizes the table for floating before listeners get switch_triggered. Attaching lets
    // listeners move the table first, so the half-parent cap in set_height uses its new parent.
    if (checked) {
        _detach->setText(tr("Attach"));
        set_height();
        Q_EMIT switch_triggered(true);
    } else {
        _detach->setText(tr("Detach"));
        Q_EMIT switch_triggered(false);
        set_height();
    }
}

void values::set_minimize_state(bool checked)
{
    _minimize->setText(checked ? tr("Maximize") : tr("Minimize"));
    // minimize_changing is emitted before the new height is applied and minimize_changed after it,
    // so listeners can compare the sizes.
    Q_EMIT minimize_changing();
    set_height();
    Q_EMIT minimize_changed();
}

void values::markers_color_changed()
{
    auto* markers = qobject_cast<marker::model::values*>(model());
    if (!markers)
        return;
    // The header text takes the model's colour, and the table, the headers and the corner panel
    // all share the model's background colour.
    const QString bg = markers->bgnd_color().name();
    const QString fg = markers->color().name();
    setStyleSheet(QStringLiteral("QTableView{background-color: ") + bg +
                  QStringLiteral(";}QHeaderView:section{background-color: ") + bg + QStringLiteral("; color: ") + fg +
                  QStringLiteral(";border-style:none;}QTableCornerButton::section {   background-color: #7f7f7f;   "
                                 "border: 1px solid #7f7f7f;}"));
    horizontalHeader()->setStyleSheet(QStringLiteral("background-color: ") + bg + QStringLiteral(";"));
    _corner->setStyleSheet(QStringLiteral("background-color: ") + bg + QStringLiteral(";"));
}

void values::section_clicked(int idx)
{
    // A marker's number column: 2k + 1 for the k-th marker.
    if (idx % 2 != 1)
        return;
    // idx / 2 maps a number column to its marker, so section 3 gives marker 1. A missed press
    // gives -1, whose remainder is -1, so it stops at the check above. deleteLater defers the
    // removal until control returns to the event loop.
    if (auto* markers = qobject_cast<marker::model::values*>(model()))
        if (marker::single* m = markers->marker(idx / 2))
            m->deleteLater();
}

bool values::eventFilter(QObject* watched, QEvent* event)
{
    // The vertical scrollbar's width is part of the computed width, so showing or hiding it
    // resizes the table.
    if (watched == verticalScrollBar() && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        set_height();
    } else if (watched == _corner) {
        if (event->type() == QEvent::MouseButtonPress) {
            Q_EMIT mouse_pressed(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        } else if (event->type() == QEvent::MouseMove) {
            auto* move = static_cast<QMouseEvent*>(event);
            if (move->buttons() & Qt::LeftButton)
                Q_EMIT mouse_moved(move->globalPosition().toPoint());
        }
    }
    // No event is consumed here; every event still reaches the base filter.
    return QTableView::eventFilter(watched, event);
}

void values::mousePressEvent(QMouseEvent* event)
{
    // The press is emitted for every mouse button and before the base view handles it.
    Q_EMIT mouse_pressed(event->globalPosition().toPoint());
    QTableView::mousePressEvent(event);
}

void values::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        Q_EMIT mouse_moved(event->globalPosition().toPoint());
    QTableView::mouseMoveEvent(event);
}

} // namespace varn::gui::chart::marker::view
