/*
 * Builds and reads the JSON rows that describe a settings form. Each row is an object with "type"
 * and "label", plus a "value" and type-specific keys such as "min", "max", "prec", "items" and
 * "editable". The row builders and item() assemble rows and combobox entries. number_text,
 * number_edit, current_index and combobox_pick turn a row's stored value into display text or a
 * chosen index, and turn edited text back into a value.
 */
#include "core/settings_description.h"

#include <QtCore/QLocale>

#include <algorithm>
#include <cmath>

namespace varn::settings_description {

namespace {

const QString k_type = QStringLiteral("type");
const QString k_label = QStringLiteral("label");
const QString k_value = QStringLiteral("value");

// The common start of every row builder; each builder then adds its own keys.
QJsonObject row(const QString& type, const QString& label)
{
    return QJsonObject{{k_type, type}, {k_label, label}};
}

} // namespace

QJsonObject text_row(const QString& label, const QString& value)
{
    auto r = row(QStringLiteral("text"), label);
    r[k_value] = value;
    return r;
}

QJsonObject double_row(const QString& label, double value, std::optional<double> min, std::optional<double> max,
                       std::optional<int> prec)
{
    auto r = row(QStringLiteral("double"), label);
    r[k_value] = value;
    if (min)
        r[QStringLiteral("min")] = *min;
    if (max)
        r[QStringLiteral("max")] = *max;
    if (prec)
        r[QStringLiteral("prec")] = *prec;
    return r;
}

QJsonObject combobox_row(const QString& label, const QJsonValue& value, const QJsonArray& items, bool editable)
{
    auto r = row(QStringLiteral("combobox"), label);
    r[k_value] = value;
    r[QStringLiteral("items")] = items;
    // The key is left out when false.
    if (editable)
        r[QStringLiteral("editable")] = true;
    return r;
}

QJsonObject checkbox_row(const QString& label, bool value)
{
    auto r = row(QStringLiteral("checkbox"), label);
    r[k_value] = value;
    return r;
}

QJsonObject color_row(const QString& label, int value)
{
    auto r = row(QStringLiteral("color"), label);
    r[k_value] = value;
    return r;
}

QJsonObject group_row(const QString& label)
{
    return row(QStringLiteral("group"), label);
}

QJsonObject label_row(const QString& label, const QJsonValue& value)
{
    auto r = row(QStringLiteral("label"), label);
    r[k_value] = value;
    return r;
}

QJsonObject item(const QString& text, const QJsonValue& data, const QString& icon)
{
    QJsonObject r{{QStringLiteral("text"), text}, {QStringLiteral("data"), data}};
    // The icon key is left out when the icon is empty.
    if (!icon.isEmpty())
        r[QStringLiteral("icon")] = icon;
    return r;
}

QString parameter_name(const QString& key)
{
    // Drops the first three characters of the key; a key of three characters or fewer gives an
    // empty string.
    return key.mid(3);
}

bool is_double_type(const QString& type)
{
    // A substring test, so any type name containing "double" counts.
    return type.contains(QLatin1String("double"));
}

QString number_text(const QJsonObject& entry)
{
    if (!entry.contains(k_value))
        return QString();
    const double v = entry.value(k_value).toDouble();
    int decimals = 0;
    if (entry.contains(QStringLiteral("prec"))) {
        decimals = entry.value(QStringLiteral("prec")).toInt();
    } else {
        const double a = std::abs(v);
        // Without "prec", the decimals shrink as the magnitude grows. Example: 3.14159 has a < 10,
        // giving 5 decimals and "3.14159". 12345.6 falls under 100000, giving 1 decimal and
        // "12345.6".
        decimals = a < 1 ? 6 : a < 10 ? 5 : a < 100 ? 4 : a < 1000 ? 3 : a < 10000 ? 2 : a < 100000 ? 1 : 0;
    }
    // A negative "prec" is clamped to 0 decimals.
    return QString::number(v, 'f', std::max(decimals, 0));
}

std::optional<double> number_edit(const QJsonObject& entry, const QString& text)
{
    bool ok = false;
    // Parsed in the C locale, so "." is the decimal separator whatever the user's locale. Text
    // that does not parse, or parses to infinity or NaN, yields nothing.
    double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    if (entry.contains(QStringLiteral("min")))
        v = std::max(v, entry.value(QStringLiteral("min")).toDouble());
    // Clamped into the range. Example: with min 0 and max 10, the text "12" becomes 10.
    if (entry.contains(QStringLiteral("max")))
        v = std::min(v, entry.value(QStringLiteral("max")).toDouble());
    // An edit that ends equal to the stored value counts as no change. Example: stored 10, text
    // "12" and max 10 give nothing.
    if (entry.contains(k_value) && entry.value(k_value).toDouble() == v)
        return std::nullopt;
    return v;
}

int current_index(const QJsonObject& entry)
{
    const auto items = entry.value(QStringLiteral("items")).toArray();
    // A row-level "data" is matched against each item's "data", and the first match wins.
    if (entry.contains(QStringLiteral("data"))) {
        const auto data = entry.value(QStringLiteral("data"));
        for (qsizetype i = 0; i < items.size(); ++i)
            if (items.at(i).isObject() && items.at(i).toObject().value(QStringLiteral("data")) == data)
                return int(i);
    }
    if (!entry.contains(k_value))
        return -1;
    // Falls back to "value" as an index; a value that is not a whole number gives -1.
    return entry.value(k_value).toInt(-1);
}

QVariant combobox_pick(const QJsonObject& entry, int index)
{
    const auto items = entry.value(QStringLiteral("items")).toArray();
    if (index >= 0 && index < items.size()) {
        const auto it = items.at(index);
        if (it.isObject() && it.toObject().contains(QStringLiteral("data")))
            return it.toObject().value(QStringLiteral("data")).toVariant();
    }
    // Without item data, the index itself is returned as an unsigned number, and a negative index
    // becomes 0.
    return QVariant::fromValue(uint(std::max(index, 0)));
}

} // namespace varn::settings_description
