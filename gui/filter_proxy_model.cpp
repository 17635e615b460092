/*
 * Decides which log lines the proxy lets through. A row must pass, in this order, the search
 * (columns 3 and 4), the date-time range (date in column 1, time in column 2) and the level
 * (column 0). `set_range` only stores the bounds and does not refilter; they take effect at the
 * next invalidation, for example from `set_range_on`.
 */
#include "gui/filter_proxy_model.h"

namespace varn::gui {

namespace {

// An invalid date-time orders before every valid one and equals another
// invalid one, so a line or bound that does not read still compares.
int compare(const QDateTime& a, const QDateTime& b)
{
    if (!a.isValid() || !b.isValid())
        return int(a.isValid()) - int(b.isValid());
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

filter_proxy_model::filter_proxy_model(QObject* parent)
    : QSortFilterProxyModel(parent)
{
}

void filter_proxy_model::set_levels(const QString& levels)
{
    _levels = levels;
    invalidateFilter();
}

void filter_proxy_model::set_search(const QString& text, bool on)
{
    _search = text;
    _search_on = on;
    invalidateFilter();
}

void filter_proxy_model::set_range(const QDateTime& from, const QDateTime& to)
{
    _from = from;
    _to = to;
}

void filter_proxy_model::set_range_on(bool on)
{
    _range_on = on;
    invalidateFilter();
}

bool filter_proxy_model::filterAcceptsRow(int source_row, const QModelIndex& source_parent) const
{
    const auto* m = sourceModel();
    if (!m)
        return false;
    auto text = [&](int column) { return m->index(source_row, column, source_parent).data().toString(); };

    if (_search_on && !_search.isEmpty()) {
        if (!text(3).contains(_search, Qt::CaseInsensitive) && !text(4).contains(_search, Qt::CaseInsensitive))
            return false;
    }
    if (_range_on) {
        // The date and the time columns are joined with a space and read with milliseconds; a line
        // that does not fit this format becomes invalid.
        const QDateTime at =
            QDateTime::fromString(text(1) + QLatin1Char(' ') + text(2), QStringLiteral("dd.MM.yyyy hh:mm:ss.zzz"));
        // Both bounds are inclusive, since an equal time compares as 0. An unreadable line time
        // sorts before a valid `_from` and is dropped, while an invalid `_from` lets every line
        // through on that side.
        if (compare(at, _from) < 0 || compare(at, _to) > 0)
            return false;
    }
    const QString level = text(0);
    const auto parts = _levels.split(QLatin1Char('|'));
    // An empty set of levels rejects every line. Otherwise a line passes when its level contains
    // any of the parts as a case-sensitive substring; with "WARNING|ERROR", the level "ERROR"
    // passes and "INFO" does not.
    if (_levels.isEmpty())
        return false;
    for (const auto& p : parts)
        if (level.contains(p, Qt::CaseSensitive))
            return true;
    return false;
}

} // namespace varn::gui
