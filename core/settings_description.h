#pragma once

#include "core/core_export.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <optional>

// Settings descriptions: a JSON object with one row per editable parameter,
// keyed "NN_name" so that the two digits order the rows; an edit comes back
// under the name without its first three characters. Producers build rows
// with the helpers below; the settings table renders them with the readers.
namespace varn::settings_description {

// Row builders.
VARN_CORE_EXPORT QJsonObject text_row(const QString& label, const QString& value);
VARN_CORE_EXPORT QJsonObject double_row(const QString& label, double value, std::optional<double> min = {},
                                        std::optional<double> max = {}, std::optional<int> prec = {});
VARN_CORE_EXPORT QJsonObject combobox_row(const QString& label, const QJsonValue& value, const QJsonArray& items,
                                          bool editable = false);
VARN_CORE_EXPORT QJsonObject checkbox_row(const QString& label, bool value);
VARN_CORE_EXPORT QJsonObject color_row(const QString& label, int value);
VARN_CORE_EXPORT QJsonObject group_row(const QString& label);
// A read-only row showing its value as text.
VARN_CORE_EXPORT QJsonObject label_row(const QString& label, const QJsonValue& value);
// A combobox item that sends `data` back instead of its index.
VARN_CORE_EXPORT QJsonObject item(const QString& text, const QJsonValue& data, const QString& icon = QString());

// Readers.
VARN_CORE_EXPORT QString parameter_name(const QString& key);
VARN_CORE_EXPORT bool is_double_type(const QString& type);
// The display text of a number row (or of a read-only row with "to_double").
VARN_CORE_EXPORT QString number_text(const QJsonObject& entry);
// What a typed number sends back: the value in the C locale, limited to
// "min"/"max"; nothing when it does not parse or equals the current value.
VARN_CORE_EXPORT std::optional<double> number_edit(const QJsonObject& entry, const QString& text);
// The current item of a non-editable combobox, -1 for none.
VARN_CORE_EXPORT int current_index(const QJsonObject& entry);
// What picking item `index` of a non-editable combobox sends back.
VARN_CORE_EXPORT QVariant combobox_pick(const QJsonObject& entry, int index);

} // namespace varn::settings_description
