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

// The record field that an entry's name selects into the entry's "value":
// texts as stored, choices by their text (a number that names no choice
// leaves the value alone; for "Enable" any number but 0 is "Yes"), floats in
// general format with 6 significant digits, integers in decimal. Entries
// with other names are left alone.
inline void fill_gui_value(QJsonObject& entry, const QString& name, const parameter_record& record)
{
    const field* f = parameter_record::find(name);
    if (!f)
        return;
    QString value;
    switch (f->kind) {
    case field_kind::text:
        value = record.text(*f);
        break;
    case field_kind::integer: {
        const std::int32_t number = record.integer(*f);
        const QStringList names = choices(name);
        if (names.isEmpty())
            value = QString::number(number);
        else if (name == QLatin1String("Enable"))
            value = names.at(number != 0 ? 1 : 0);
        else if (number >= 0 && number < names.size())
            value = names.at(number);
        else
            return;
        break;
    }
    case field_kind::real:
        value = QString::number(double(record.real(*f)), 'g', 6);
        break;
    }
    entry[QLatin1String("value")] = value;
}

// Every entry of every group of the form, in order, through `visit(entry,
// name)`; the groups, the entries and their order stay as they are.
template <class Visit>
void walk_form(QJsonDocument& form, Visit&& visit)
{
    QJsonObject root = form.object();
    QJsonObject gui = root.value(QLatin1String("config_gui")).toObject();
    if (!gui.value(QLatin1String("options")).isArray())
        return;
    QJsonArray groups = gui.value(QLatin1String("options")).toArray();
    for (auto g = groups.begin(); g != groups.end(); ++g) {
        if (!g->isObject() || !g->toObject().value(QLatin1String("values")).isArray())
            continue;
        QJsonObject group = g->toObject();
        QJsonArray entries = group.value(QLatin1String("values")).toArray();
        for (auto e = entries.begin(); e != entries.end(); ++e) {
            if (!e->isObject())
                continue;
            QJsonObject entry = e->toObject();
            visit(entry, entry.value(QLatin1String("name")).toString());
            *e = entry;
        }
        group[QLatin1String("values")] = entries;
        *g = group;
    }
    gui[QLatin1String("options")] = groups;
    root[QLatin1String("config_gui")] = gui;
    form.setObject(root);
}

// The record into every entry of the form.
inline void fill_form(QJsonDocument& form, const parameter_record& record)
{
    walk_form(form, [&](QJsonObject& entry, const QString& name) { fill_gui_value(entry, name, record); });
}

} // namespace varn::k7k302
