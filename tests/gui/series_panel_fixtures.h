#pragma once

#include "scope_chart.h"

#include "gui/chart/model/series.h"

#include <QtCore/QDataStream>
#include <QtCore/QIODevice>
#include <QtCore/QMimeData>

#include <memory>
#include <string>
#include <vector>

namespace varn::test {

// A chart (not shown) whose axes hold the given numbers of curves, named
// c0, c1, ... in the order added, axis k titled titles[k] (empty: untitled).
struct panel_chart
{
    panel_chart(const std::vector<int>& curves_per_axis, const QStringList& titles = {})
    {
        chart.set_theme(false);
        for (size_t k = 0; k < curves_per_axis.size(); ++k) {
            if (k > 0)
                chart.add_new_axis_y();
            gui::chart::axis_y* axis = chart.axis_y_at(int(k));
            if (k < size_t(titles.size()))
                axis->set_title(titles[qsizetype(k)]);
            for (int i = 0; i < curves_per_axis[k]; ++i)
                add(axis);
        }
    }

    // A new channel's curve on `axis` (the chart adds to its last axis).
    gui::chart::series* add(gui::chart::axis_y* axis)
    {
        channels.push_back(std::make_unique<analog_data>(1.0));
        analog_data* ad = channels.back().get();
        ad->set_name(QStringLiteral("c%1").arg(channels.size() - 1));
        chart.add_ad(ad);
        gui::chart::series* s = chart.series_at(chart.series_count() - 1);
        if (s->axis_y() != axis)
            model()->move_series(s, axis, -1);
        return s;
    }

    gui::chart::model::series* model() const { return chart.series_model(); }

    gui::chart::series* curve(const QString& name) const
    {
        for (int i = 0; i < chart.series_count(); ++i)
            if (chart.series_at(i)->name() == name)
                return chart.series_at(i);
        return nullptr;
    }

    // The chart's curve list by name: "c0 c1".
    std::string order() const
    {
        QStringList names;
        for (int i = 0; i < chart.series_count(); ++i)
            names << chart.series_at(i)->name();
        return names.join(QLatin1Char(' ')).toStdString();
    }

    // Channels outlive the chart: declared first, destroyed last.
    std::vector<std::unique_ptr<analog_data>> channels;
    scope_chart chart{8};
};

// The tree as text: "A: c0 c1 | Axis Y 2: c2".
inline std::string tree(const QAbstractItemModel& m)
{
    QStringList axes;
    for (int r = 0; r < m.rowCount(); ++r) {
        const QModelIndex axis = m.index(r, 0);
        QString row = axis.data().toString() + QLatin1Char(':');
        for (int c = 0; c < m.rowCount(axis); ++c)
            row += QLatin1Char(' ') + m.index(c, 0, axis).data().toString();
        axes << row;
    }
    return axes.join(QStringLiteral(" | ")).toStdString();
}

inline qint64 address(const QObject* o)
{
    return qint64(reinterpret_cast<quintptr>(o));
}

// A drag payload of one format holding these addresses.
inline std::unique_ptr<QMimeData> payload(const QString& format, const std::vector<qint64>& addresses)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    for (qint64 a : addresses)
        out << a;
    auto data = std::make_unique<QMimeData>();
    data->setData(format, bytes);
    return data;
}

inline const QString series_mime = QStringLiteral("application/x-varnguichartseries");
inline const QString axes_mime = QStringLiteral("application/x-varnguichartaxesy");

} // namespace varn::test
