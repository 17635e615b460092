#pragma once

#include "parameter_record.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QStringList>

#include <cmath>
#include <limits>

namespace varn::k7k302 {

// The texts that a choice field's numbers stand for, by the field's name;
// empty for any other field.
inline QStringList choices(QStringView name)
{
    static const QStringList modes{QStringLiteral("Autonomous"), QStringLiteral("Server"), QStringLiteral("Client")};
    static const QStringList ranges{QStringLiteral("+-10g"), QStringLiteral("+-20g"), QStringLiteral("+-40g")};
    static const QStringList enable{QStringLiteral("No"), QStringLiteral("Yes")};
    static const QStringList value_types{QStringLiteral("Acceleration"), QStringLiteral("Velocity"),
                                         QStringLiteral("Displacement")};
    static const QStringList kinds{QStringLiteral("Peak"), QStringLiteral("RMS"), QStringLiteral("Peak-to-peak")};
    if (name == QLatin1String("Mode"))
        return modes;
    if (name == QLatin1String("Range"))
        return ranges;
    if (name == QLatin1String("Enable"))
        return enable;
    if (name == QLatin1String("Value type"))
        return value_types;
    if (name == QLatin1String("Acceleration") || name == QLatin1String("Velocity") ||
        name == QLatin1String("Displacement"))
        return kinds;
    return {};
}

// One form entry's "value" into the record field that its name selects.
// Texts are cut at the field's width; a choice that names no choice leaves
// the field alone; a number that is not a finite decimal number gives 0.
// Entries with other names, and values that are not texts, are left alone.
inline void read_gui_value(const QString& name, const QJsonObject& entry, parameter_record& record)
{
    const field* f = parameter_record::find(name);
    const QJsonValue value = entry.value(QLatin1String("value"));
    if (!f || !value.isString())
        return;
    const QString text = value.toString();
    switch (f->kind) {
    case field_kind::text:
        record.set_text(*f, text);
        return;
    case field_kind::integer: {
        const QStringList names = choices(name);
        if (!names.isEmpty()) {
            const auto index = names.indexOf(text);
            if (index >= 0)
                record.set_integer(*f, std::int32_t(index));
            return;
        }
        bool ok = false;
        const int number = text.toInt(&ok);
        record.set_integer(*f, ok ? number : 0);
        return;
    }
    case field_kind::real: {
        bool ok = false;
        const double number = text.toDouble(&ok);
        const bool fits = ok && std::isfinite(number) && std::abs(number) <= double(std::numeric_limits<float>::max());
        record.set_real(*f, fits ? float(number) : 0.0f);
        return;
    }
    }
}

// Every entry of every group of the form, in order, into the record.
inline void read_form(const QJsonDocument& form, parameter_record& record)
{
    const QJsonArray groups = form.object().value(QLatin1String("config_gui")).toObject().value(QLatin1String("options")).toArray();
    for (const auto& group : groups) {
        for (const auto& value : group.toObject().value(QLatin1String("values")).toArray()) {
            const QJsonObject entry = value.toObject();
            read_gui_value(entry.value(QLatin1String("name")).toString(), entry, record);
        }
    }
}

} // namespace varn::k7k302
