#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace varn::adcflow {

// Where a streamer device reads from: "host[:port][::slot]", with port 7000
// and slot 0 when left out and the local host when the id is empty. Parts
// that are no number read as 0; the slot is checked against the streamer's
// configuration, the port by the network layer.
struct streamer_id
{
    static constexpr int default_port = 7000;

    QString host;
    int port = default_port;
    int slot = 0;

    static streamer_id parse(const QString& id)
    {
        streamer_id result;
        if (id.isEmpty()) {
            result.host = QStringLiteral("127.0.0.1");
            return result;
        }
        const QStringList parts = id.split(QStringLiteral("::"), Qt::KeepEmptyParts);
        if (parts.size() == 2)
            result.slot = parts[1].toInt();
        const QStringList address = parts[0].split(QLatin1Char(':'), Qt::KeepEmptyParts);
        if (address.size() == 2)
            result.port = address[1].toInt();
        result.host = address[0];
        return result;
    }

    // The form the device stores and shows: host:port::slot.
    QString text() const { return host + QLatin1Char(':') + QString::number(port) + QStringLiteral("::") + QString::number(slot); }
    QString base_url() const { return QStringLiteral("http://") + host + QLatin1Char(':') + QString::number(port); }
    QString config_url() const { return base_url() + QStringLiteral("/streamerConfig"); }
    QString slot_state_url() const { return base_url() + QStringLiteral("/slotState?index=") + QString::number(slot); }
};

} // namespace varn::adcflow
