/*
 * Keeps log lines as rows of five display values (level, date, time and tag, then text), each row
 * a map from column number to value. New lines enter at row 0 through slt_append_string, which
 * first drops the oldest row once max_rows are held, then emits sgnl_set_data; clear empties all
 * rows in one reset.
 */
#include "gui/log_viewer_model.h"

namespace varn::gui {

log_viewer_model::log_viewer_model(QObject* parent)
    : QAbstractTableModel(parent)
{
}

int log_viewer_model::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_rows.size());
}

int log_viewer_model::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 5;
}

QVariant log_viewer_model::data(const QModelIndex& index, int role) const
{
    // Only the display role carries text; a row past the end answers an empty QVariant instead of
    // reaching past the list.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= _rows.size())
        return {};
    return _rows.at(index.row()).value(index.column());
}

bool log_viewer_model::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= _rows.size())
        return false;
    _rows[index.row()][index.column()] = value;
    Q_EMIT dataChanged(index, index);
    return true;
}

QVariant log_viewer_model::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // The vertical header shows the section number itself, so the newest line is numbered 0.
    if (orientation == Qt::Vertical)
        return section;
    static const char* const headers[] = {"Level", "Date", "Time", "Tag", "Text"};
    if (section < 0 || section > 4)
        return {};
    return QString::fromLatin1(headers[section]);
}

void log_viewer_model::clear()
{
    beginResetModel();
    _rows.clear();
    endResetModel();
}

void log_viewer_model::slt_append_string(QString level, QString date, QString time, QString tag, QString text)
{
    QMap<int, QVariant> row{{0, level}, {1, date}, {2, time}, {3, tag}, {4, text}};
    // With 1000 rows held, row 999, the oldest, is removed before the new line goes in at row 0,
    // leaving 1000 again.
    if (_rows.size() >= max_rows) {
        const int last = int(_rows.size()) - 1;
        beginRemoveRows({}, last, last);
        _rows.removeLast();
        endRemoveRows();
    }
    beginInsertRows({}, 0, 0);
    _rows.prepend(std::move(row));
    endInsertRows();
    Q_EMIT sgnl_set_data();
}

} // namespace varn::gui
