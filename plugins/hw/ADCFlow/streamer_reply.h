#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QString>

#include <cmath>
#include <cstdint>
#include <vector>

namespace varn::adcflow {

// The streamer's answer to "/streamerConfig" for one slot, checked before
// anything is sized by it: a rate that fills a ring of `ring_seconds` with at
// least one frame and no more than `max_ring` values for the slot's
// channels, a slot inside the array, a data port a TCP port can be and a
// channel count a device can have.
struct streamer_config
{
    enum class fault { none, status, rate, slot, data_port, channels };
    static constexpr int default_data_port = 7001;

    fault error = fault::none;
    QString status;
    double rate = 0.0;
    int data_port = 0;
    QJsonArray channels;

    static streamer_config read(const QByteArray& body, int slot, double ring_seconds, std::int64_t max_ring,
                                int max_channels)
    {
        streamer_config c;
        // A body that is no JSON object reads as an empty object.
        const QJsonObject root = QJsonDocument::fromJson(body).object();
        c.status = root.value(QStringLiteral("status")).toString();
        if (!c.status.isEmpty() && c.status != QStringLiteral("RUNNING") && c.status != QStringLiteral("RUNNING_DEGRADED"))
            return c.fail(fault::status);
        const double rate = root.value(QStringLiteral("rate")).toDouble(0.0);
        const double ring_frames = std::round(rate * ring_seconds);
        if (!std::isfinite(rate) || rate <= 0.0 || !(ring_frames >= 1.0) || ring_frames > double(max_ring))
            return c.fail(fault::rate);
        c.rate = rate;
        const QJsonArray slot_list = root.value(QStringLiteral("slots")).toArray();
        if (slot < 0 || slot >= slot_list.size())
            return c.fail(fault::slot);
        const QJsonObject chosen = slot_list.at(slot).toObject();
        const QJsonValue port = chosen.value(QStringLiteral("dataPort"));
        if (port.isUndefined()) {
            c.data_port = default_data_port;
        } else {
            const double p = port.toDouble(0.0);
            if (!port.isDouble() || p != std::floor(p) || p < 1.0 || p > 65535.0)
                return c.fail(fault::data_port);
            c.data_port = int(p);
        }
        c.channels = chosen.value(QStringLiteral("channels")).toArray();
        if (c.channels.isEmpty() || c.channels.size() > max_channels ||
            ring_frames * double(c.channels.size()) > double(max_ring))
            return c.fail(fault::channels);
        return c;
    }

private:
    streamer_config& fail(fault f)
    {
        error = f;
        rate = 0.0;
        data_port = 0;
        channels = QJsonArray();
        return *this;
    }
};

// One channel's input port as "/slotState" reports it.
struct port_report
{
    int sn = 0;
    int adc_port = -1;
    QString port_state = QStringLiteral("UNDEFINED");
    bool online = false;

    // The reports of the first `count` channels; elements beyond them are
    // ignored, missing keys take their defaults.
    static std::vector<port_report> read(const QByteArray& body, int count)
    {
        std::vector<port_report> reports;
        const QJsonArray channels = QJsonDocument::fromJson(body).object().value(QStringLiteral("channels")).toArray();
        for (qsizetype i = 0; i < channels.size() && i < count; ++i) {
            const QJsonObject o = channels.at(i).toObject();
            port_report r;
            r.sn = o.value(QStringLiteral("sn")).toInt(0);
            r.adc_port = o.value(QStringLiteral("adcPort")).toInt(-1);
            r.port_state = o.value(QStringLiteral("portState")).toString(QStringLiteral("UNDEFINED"));
            r.online = o.value(QStringLiteral("isOnline")).toBool(false);
            reports.push_back(r);
        }
        return reports;
    }
};

} // namespace varn::adcflow
