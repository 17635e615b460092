#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QSortFilterProxyModel>

namespace varn::gui {

// Filters the log lines by level, by a plain search text in the tag and the
// text, and by a date and time range (both ends included).
class filter_proxy_model : public QSortFilterProxyModel
{
public:
    explicit filter_proxy_model(QObject* parent = nullptr);

    // Level names joined by "|"; a line passes when its level contains one.
    void set_levels(const QString& levels);
    QString levels() const { return _levels; }
    void set_search(const QString& text, bool on);
    void set_range(const QDateTime& from, const QDateTime& to);
    void set_range_on(bool on);
    bool range_on() const { return _range_on; }

protected:
    bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;

private:
    QString _levels = QStringLiteral("INFO|WARNING|ERROR|DEBUG");
    QString _search;
    QDateTime _from;
    QDateTime _to;
    bool _search_on = false;
    bool _range_on = false;
};

} // namespace varn::gui
