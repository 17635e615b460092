/*
 * Describes the sweep and triggering table as a JSON object that is rebuilt from the chart on each
 * refresh, and writes edited values back to the chart by parameter name. The numeric key prefixes
 * put the rows in order, while set_parameter matches the names without them.
 */
#include "gui/osc/settings.h"

#include "gui/osc/chart.h"
#include "gui/view/model_registry.h"

#include "core/settings_description.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QJsonArray>

namespace varn::gui::osc {

settings::settings(osc::chart* chart, QAbstractItemModel* channels, QWidget* parent)
    : gui::view::settings(nullptr, parent)
    , _chart(chart)
    , _channels(channels)
{
    refresh_view();
}

settings::~settings() = default;

void settings::refresh_view()
{
    namespace sd = varn::settings_description;
    QJsonObject d;
    // With the chart gone, the description stays empty and no rows are shown.
    if (_chart) {
        // The sweep can be set from 0.001 to 100 seconds.
        d[QStringLiteral("10_sweep")] = sd::double_row(tr("Sweep"), _chart->time(), 0.001, 100.0);
        d[QStringLiteral("20_triggering")] = sd::checkbox_row(tr("Triggering"), _chart->is_triggering());
        if (_chart->is_triggering()) {
            // The list goes by its registry handle, never by its address.
            QJsonObject channel{{QStringLiteral("type"), QStringLiteral("combobox")},
                                {QStringLiteral("label"), tr("Channel")},
                                {QStringLiteral("value"), _chart->triggering_channel()},
                                {QStringLiteral("model"), qint64(view::model_registry::handle(_channels.data()))}};
            d[QStringLiteral("22_triggering_channel")] = channel;
            d[QStringLiteral("24_triggering_threshold")] =
                sd::double_row(tr("Threshold"), _chart->triggering_threshold());
            d[QStringLiteral("26_triggering_prehistory")] =
                sd::double_row(tr("Prehistory, %"), _chart->triggering_prehistory(), 0.0, 100.0, 0);
            QJsonObject edge = sd::combobox_row(
                tr("Edge"), QJsonValue(),
                QJsonArray{sd::item(tr("Decline"), 0, QStringLiteral(":/osc/decline")),
                           sd::item(tr("Front"), 1, QStringLiteral(":/osc/front"))});
            // The edge row selects its item by data rather than by value: 1 picks "Front" and 0
            // picks "Decline", matching the items' data.
            edge.remove(QStringLiteral("value"));
            edge[QStringLiteral("data")] = _chart->triggering_is_front() ? 1 : 0;
            d[QStringLiteral("28_triggering_edge")] = edge;
        }
    }
    update_view(d);
}

void settings::set_parameter(const QString& name, const QVariant& value)
{
    // Once the chart has been destroyed, edits are dropped.
    if (!_chart)
        return;
    // Each name converts the value to the type its setter takes. For example, the edge's item data
    // 1 becomes true, which means front.
    if (name == QLatin1String("sweep"))
        _chart->set_time(value.toDouble());
    else if (name == QLatin1String("triggering"))
        _chart->set_triggering(value.toBool());
    else if (name == QLatin1String("triggering_channel"))
        _chart->set_triggering_channel(value.toInt());
    else if (name == QLatin1String("triggering_threshold"))
        _chart->set_triggering_threshold(value.toDouble());
    else if (name == QLatin1String("triggering_prehistory"))
        _chart->set_triggering_prehistory(value.toDouble());
    else if (name == QLatin1String("triggering_edge"))
        _chart->set_triggering_is_front(value.toBool());
}

} // namespace varn::gui::osc
