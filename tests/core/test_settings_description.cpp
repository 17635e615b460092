/*
 * Tests the helpers that build JSON rows for a settings editor and read user edits back against
 * them. Rows sit in a QJsonObject under keys with a two-digit prefix. The object's sorted key
 * order gives the display order, and parameter_name strips the prefix to give the name an edit is
 * sent under. Number rows are checked for how typed text is parsed, clamped and shown. Combobox
 * rows are checked for how the selected index is found and what value a pick yields.
 */
#include "core/settings_description.h"

#include <gtest/gtest.h>

using namespace varn;
namespace sd = varn::settings_description;

TEST(settings_description, rows_come_in_key_order_and_edits_under_the_bare_name)
{
    QJsonObject s;
    s[QStringLiteral("12_unit")] = sd::combobox_row(QStringLiteral("Unit"), QStringLiteral("g"), {}, true);
    s[QStringLiteral("00_name")] = sd::text_row(QStringLiteral("Name"), QStringLiteral("a"));
    s[QStringLiteral("11_scale")] = sd::double_row(QStringLiteral("Scale"), 1.0, 1e-6, 1e6, 6);
    // QJsonObject keeps its keys sorted, so rows inserted as 12, 00, 11 come back as 00, 11, 12.
    // The zero-padded prefix is what fixes the display order.
    EXPECT_EQ(s.keys(), (QStringList{QStringLiteral("00_name"), QStringLiteral("11_scale"), QStringLiteral("12_unit")}));
    EXPECT_EQ(sd::parameter_name(QStringLiteral("12_unit")), QStringLiteral("unit"));
    // Only the leading digits and the first underscore are removed; underscores inside the name
    // stay.
    EXPECT_EQ(sd::parameter_name(QStringLiteral("03_data_block")), QStringLiteral("data_block"));
}

TEST(settings_description, number_edits_are_parsed_in_the_c_locale_and_limited)
{
    // The row's value is 1.0, its limits are 1e-6 and 1e6, and its precision is 6.
    const auto scale = sd::double_row(QStringLiteral("Scale"), 1.0, 1e-6, 1e6, 6);
    struct edit
    {
        const char* text;
        std::optional<double> sent;
    };
    // Out-of-range text is clamped: "0" gives 1e-6 and "5e6" gives 1e6. A comma decimal, letters
    // and "nan" give nothing. Text equal to the current value 1.0, even when written "1.000", also
    // gives nothing to send. Surrounding spaces are accepted.
    const std::vector<edit> edits{
        {"0", 1e-6}, {"5e6", 1e6}, {"2.5", 2.5}, {"2,5", std::nullopt}, {"abc", std::nullopt},
        {"1", std::nullopt}, {"1.000", std::nullopt}, {"nan", std::nullopt}, {" 3 ", 3.0},
    };
    for (const auto& e : edits)
        EXPECT_EQ(sd::number_edit(scale, QString::fromLatin1(e.text)), e.sent) << e.text;
    // A row without limits passes any finite number through unclamped.
    EXPECT_EQ(sd::number_edit(sd::double_row(QStringLiteral("x"), 0.0), QStringLiteral("-1e9")), -1e9);
}

TEST(settings_description, number_text_by_precision_or_magnitude)
{
    struct shown
    {
        double value;
        std::optional<int> prec;
        const char* text;
    };
    // With no precision the text has six significant digits, keeping trailing zeros, so 5.0 shows
    // as "5.00000". 100000 already fills six digits and shows no point. With precision 2 the value
    // is written with exactly two decimals.
    const std::vector<shown> table{
        {0.5, {}, "0.500000"}, {1234.5, {}, "1234.50"}, {5.0, {}, "5.00000"}, {99.0, {}, "99.0000"},
        {999.0, {}, "999.000"}, {99999.0, {}, "99999.0"}, {100000.0, {}, "100000"}, {-0.25, {}, "-0.250000"},
        {3.14159, 2, "3.14"},
    };
    for (const auto& t : table)
        EXPECT_EQ(sd::number_text(sd::double_row(QStringLiteral("x"), t.value, {}, {}, t.prec)).toStdString(),
                  std::string(t.text));
    // A double row with no value shows as empty text, not as zero.
    QJsonObject no_value{{QStringLiteral("type"), QStringLiteral("double")}};
    EXPECT_EQ(sd::number_text(no_value), QString());
    // "double_ro" is also treated as a double type.
    EXPECT_TRUE(sd::is_double_type(QStringLiteral("double_ro")));
    EXPECT_FALSE(sd::is_double_type(QStringLiteral("text")));
}

TEST(settings_description, combobox_current_item_and_pick)
{
    const QJsonArray labels{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    // With plain string items, the row value is the current index, and a pick returns the index as
    // an unsigned number.
    const auto by_index = sd::combobox_row(QStringLiteral("x"), 2, labels);
    EXPECT_EQ(sd::current_index(by_index), 2);
    EXPECT_EQ(sd::combobox_pick(by_index, 0), QVariant::fromValue(0u));

    // With object items, the row's "data" field picks the current item by matching item data and
    // overrides value 0, giving index 1. A pick returns that item's data, not its index.
    const QJsonArray objects{sd::item(QStringLiteral("low"), QStringLiteral("lowpass")),
                             sd::item(QStringLiteral("high"), QStringLiteral("highpass"))};
    auto by_data = sd::combobox_row(QStringLiteral("x"), 0, objects);
    by_data[QStringLiteral("data")] = QStringLiteral("highpass");
    EXPECT_EQ(sd::current_index(by_data), 1);
    EXPECT_EQ(sd::combobox_pick(by_data, 0).toString(), QStringLiteral("lowpass"));

    // A combobox row with no value has no current item and reports -1.
    QJsonObject no_value{{QStringLiteral("type"), QStringLiteral("combobox")}, {QStringLiteral("items"), labels}};
    EXPECT_EQ(sd::current_index(no_value), -1);
}

TEST(settings_description, row_shapes)
{
    // Group rows are headings only and carry no value.
    const auto group = sd::group_row(QStringLiteral("Filter"));
    EXPECT_EQ(group.value(QStringLiteral("type")).toString(), QStringLiteral("group"));
    EXPECT_FALSE(group.contains(QStringLiteral("value")));
    const auto check = sd::checkbox_row(QStringLiteral("IEPE"), true);
    EXPECT_EQ(check.value(QStringLiteral("value")), QJsonValue(true));
    const auto color = sd::color_row(QStringLiteral("Color"), 0x123456);
    EXPECT_EQ(color.value(QStringLiteral("value")).toInt(), 0x123456);
    const auto icon = sd::item(QStringLiteral("t"), 1, QStringLiteral(":/icons/x"));
    EXPECT_EQ(icon.value(QStringLiteral("icon")).toString(), QStringLiteral(":/icons/x"));
    // Omitted limits and precision are left out of the row, not written as defaults.
    const auto plain = sd::double_row(QStringLiteral("x"), 1.0);
    EXPECT_FALSE(plain.contains(QStringLiteral("min")) || plain.contains(QStringLiteral("max")) ||
                 plain.contains(QStringLiteral("prec")));
}
