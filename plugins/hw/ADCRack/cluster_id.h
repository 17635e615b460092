#pragma once

// The device id of a networked ADC: one unit address, or a cluster given as
// addresses and decimal ranges separated by ",". Plain code, so that it can
// be tried on any text.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdlib>

namespace varn::adcrack {

// A range naming more units than this is taken as a typing error: no rack
// holds that many, and the list would only grow without end.
inline constexpr qint64 max_range_units = 256;

struct cluster_id
{
    QStringList addresses;
    bool single = true;
    bool error = false;
};

// An id with "-" must consist of decimal integers separated by "-" and ",".
inline bool check_id_format(const QString& id)
{
    for (const QString& piece : id.split(QLatin1Char('-')))
        for (const QString& part : piece.split(QLatin1Char(','))) {
            bool ok = false;
            part.toInt(&ok, 10);
            if (!ok)
                return false;
        }
    return true;
}

inline cluster_id parse_cluster_id(const QString& id)
{
    cluster_id r;
    if (!id.contains(QLatin1Char(',')) && !id.contains(QLatin1Char('-'))) {
        r.addresses.append(id);
        return r;
    }
    r.single = false;
    if (id.contains(QLatin1Char('-')) && !check_id_format(id)) {
        r.error = true;
        return r;
    }
    for (QString part : id.split(QLatin1Char(','))) {
        part.remove(QLatin1Char(' '));
        if (!part.contains(QLatin1Char('-'))) {
            if (!part.isEmpty())
                r.addresses.append(part);
            continue;
        }
        const QStringList ends = part.split(QLatin1Char('-'));
        bool first_ok = false;
        bool last_ok = false;
        const int first = ends.first().toInt(&first_ok, 10);
        const int last = ends.last().toInt(&last_ok, 10);
        if (!first_ok || !last_ok)
            continue;
        if (std::llabs(qint64(last) - qint64(first)) + 1 > max_range_units) {
            r.addresses.clear();
            r.error = true;
            return r;
        }
        const int step = first <= last ? 1 : -1;
        for (int n = first;; n += step) {
            r.addresses.append(QString::number(n));
            if (n == last)
                break;
        }
    }
    r.error = r.addresses.isEmpty();
    return r;
}

} // namespace varn::adcrack
