/*
 * Checks the k7k302 wire format and the parameter record. It covers how each command is framed
 * with trailing zero bytes, how SET_PAR lays the parameter block out field by field in
 * little-endian order, and how SYNHR packs a date and time into six bytes. It also covers how
 * values from the GUI and from the shipped form reach the record. Tests fill a parameter_record
 * with read_form or read_gui_value, then compare its block, or the bytes of
 * wire(make_command(...)), against literal byte arrays. Fields carry a kind, an offset and a
 * width, which the checks below rely on.
 */
#include "k7k302/command.h"
#include "k7k302/form_record.h"
#include "k7k302/parameter_record.h"

#include "sensor_fixture.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

#include <cmath>

using namespace varn::k7k302;

namespace {

// Each int is narrowed to char, so values from 0x80 to 0xFF land as that same raw byte, e.g. 0xFE
// for the low byte of -2.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// Uses parameter_record's own lookup by entry name, so the expectations share its table of kinds,
// offsets and widths.
const field& named(const char* name)
{
    return parameter_record::named(name);
}

} // namespace

TEST(k7k302_protocol, queued_commands_carry_two_zero_bytes_and_the_closing_ones_one)
{
    const struct
    {
        int code;
        QByteArray wire;
    } rows[] = {
        {get_par, QByteArray("GET_PAR\0\0", 9)},       {get_meas, QByteArray("GET_MEAS\0\0", 10)},
        {get_serial, QByteArray("GET_SERIAL\0\0", 12)}, {get_bat, QByteArray("GET_BAT\0\0", 9)},
        {start, QByteArray("START\0\0", 7)},           {stop, QByteArray("STOP\0\0", 6)},
        {factory, QByteArray("FACTORY\0\0", 9)},       {disconnect, QByteArray("DISCONNECT\0\0", 12)},
    };
    // A queued command is its name followed by two zero bytes, e.g. GET_PAR is 7 letters plus 2
    // zeros, 9 bytes in all.
    for (const auto& row : rows) {
        SCOPED_TRACE(command_names[std::size_t(row.code)]);
        EXPECT_EQ(wire(make_command(row.code)), row.wire);
    }
    // The closing form of a command carries a single zero byte after the name.
    EXPECT_EQ(closing_bytes(stop), QByteArray("STOP\0", 5));
    EXPECT_EQ(closing_bytes(disconnect), QByteArray("DISCONNECT\0", 11));
}

TEST(k7k302_protocol, set_par_is_the_block_in_field_order_little_endian)
{
    parameter_record record;
    // The shipped form fills every field first, including the texts at offsets 32 and 128 and both
    // ports. The four GUI values below then overwrite only their own fields.
    read_form(varn::test::k7k302::config_home::shipped_form(), record);
    const QString name32 = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
    for (const auto& [name, value] : std::map<QString, QString>{{"Name", name32}, {"Mode", "Client"}, {"X axis", "12.5"},
                                                                 {"Record period, sec", "-2"}})
        read_gui_value(name, QJsonObject{{"value", value}}, record);

    // The frame is 8 bytes of "SET_PAR\0", then the 292-byte block, then one closing zero: 301
    // bytes in all.
    const QByteArray w = wire(make_command(set_par, set_par_payload(record)));
    ASSERT_EQ(w.size(), 301);
    EXPECT_EQ(w.left(8), QByteArray("SET_PAR\0", 8));
    EXPECT_EQ(w.back(), '\0');
    const QByteArray block = w.mid(8, 292);
    // A text as wide as its field has no terminating zero.
    EXPECT_EQ(block.left(32), name32.toLatin1());
    EXPECT_EQ(block.mid(32, 9), QByteArray("90817263\0", 9));
    EXPECT_EQ(block.mid(128, 16), QByteArray("192.168.1.10\0\0\0\0", 16));
    EXPECT_EQ(block.mid(176, 8), QByteArray("7000\0\0\0\0", 8));
    EXPECT_EQ(block.mid(184, 4), bytes({2, 0, 0, 0}));          // Mode: Client
    EXPECT_EQ(block.mid(188, 4), bytes({2, 0, 0, 0}));          // Range: +-40g
    EXPECT_EQ(block.mid(196, 4), bytes({0x00, 0x00, 0x48, 0x41})); // X axis: 12.5f
    // -2 as a 32-bit two's complement value is 0xFFFFFFFE, and it is stored low byte first.
    EXPECT_EQ(block.mid(212, 4), bytes({0xFE, 0xFF, 0xFF, 0xFF})); // Record period: -2
    EXPECT_EQ(block.mid(248, 4), bytes({0x00, 0x00, 0xFA, 0x43})); // Acceleration LPF: 500f
    EXPECT_EQ(block.mid(284, 8), QByteArray("7000\0\0\0\0", 8));   // Host port
}

TEST(k7k302_protocol, synhr_carries_day_month_year_plus_48_and_the_time)
{
    // Each payload is day, month, year minus 2000, hour, minute and second, one byte each. For
    // example, 31 Dec 2026 23:59:58 gives 0x1F 0x0C 0x1A 0x17 0x3B 0x3A. The 2000 and 2255 rows
    // are the two ends of the year range a single byte can hold.
    const struct
    {
        QDateTime at;
        QByteArray payload;
    } rows[] = {
        {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58)), bytes({0x1F, 0x0C, 0x1A, 0x17, 0x3B, 0x3A})},
        {QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0)), bytes({1, 1, 0, 0, 0, 0})},
        {QDateTime(QDate(2255, 6, 15), QTime(12, 30, 1)), bytes({15, 6, 255, 12, 30, 1})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.at.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(synhr_payload(row.at), row.payload);
        // With true as its third argument, make_command ends SYNHR with one zero byte instead of
        // the two a queued command gets.
        const QByteArray w = wire(make_command(synhr, synhr_payload(row.at), true));
        EXPECT_EQ(w, QByteArray("SYNHR\0", 6) + row.payload + QByteArray(1, '\0'));
    }
}

TEST(k7k302_protocol, form_values_reach_the_record_by_entry_name)
{
    struct row
    {
        const char* name;
        QJsonValue value;
        // What the field holds afterwards: a text, or a number.
        QString text;
        double number;
    };
    const QString too_long = QStringLiteral("0123456789012345678901234567890123456789");
    // A row expecting the preset 1 or 9 marks an input that was refused, leaving the field alone.
    // A row expecting 0 for a number shows that an empty, unparsable, NaN or out-of-range text
    // still writes 0; "1e40" is out of range because it exceeds float. "1.5" for Averaging time
    // also gives 0. Texts are cut to the width of their field: 32 characters for Name and 8 for
    // Host port.
    const row rows[] = {
        {"Mode", "Client", {}, 2},
        {"Mode", "Standalone", {}, 1},      // names no mode: unchanged
        {"Mode", 2, {}, 1},                 // not a text: unchanged
        {"Range", "+-10g", {}, 0},
        {"Range", "+-80g", {}, 9},       // likewise
        {"Enable", "Yes", {}, 1},
        {"Enable", "No", {}, 0},
        {"Value type", "Displacement", {}, 2},
        {"Velocity", "Peak-to-peak", {}, 2},
        {"X axis", "12.5", {}, 12.5},
        {"Y axis", "", {}, 0},
        {"Z axis", "abc", {}, 0},
        {"Acceleration HPF", "nan", {}, 0},
        {"Velocity LPF", "1e40", {}, 0},
        {"Record legth, sec", "17", {}, 17},
        {"Averaging time, sec", "1.5", {}, 0},
        {"Name", too_long, too_long.left(32), 0},
        {"Host port", "123456789", "12345678", 0},
        {"IP address", "127.0.0.1", "127.0.0.1", 0},
        {"Ap Name", QString::fromUtf8("Привет"), QString::fromUtf8("Привет"), 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        parameter_record record;
        // Something else than 0 everywhere a number goes.
        for (const auto& f : parameter_record::fields) {
            if (f.kind == field_kind::real)
                record.set_real(f, 7.0f);
            else if (f.kind == field_kind::integer)
                record.set_integer(f, 9);
        }
        // Mode starts at 1 rather than the preset 9, which is why the refused Mode rows expect 1.
        record.set_integer("Mode", 1);
        const QByteArray before = record.block();
        read_gui_value(QString::fromUtf8(r.name), QJsonObject{{"value", r.value}}, record);
        const field& f = named(r.name);
        switch (f.kind) {
        case field_kind::text:
            EXPECT_EQ(record.text(f), r.text);
            break;
        case field_kind::integer:
            EXPECT_EQ(record.integer(f), std::int32_t(r.number));
            break;
        case field_kind::real:
            EXPECT_EQ(record.real(f), float(r.number));
            break;
        }
        // No other field moved.
        const QByteArray after = record.block();
        // Every byte outside [offset, offset + width) of the edited field must still match the
        // block taken before the edit.
        for (int i = 0; i < parameter_record::size; ++i) {
            if (i < f.offset || i >= f.offset + f.width) {
                ASSERT_EQ(after[i], before[i]) << "byte " << i;
            }
        }
    }

    // An entry name that matches no field leaves the whole block exactly as it was.
    parameter_record record;
    const QByteArray before = record.block();
    read_gui_value(QStringLiteral("Colour"), QJsonObject{{"value", "red"}}, record);
    EXPECT_EQ(record.block(), before);
}

TEST(k7k302_protocol, the_shipped_form_reads_into_its_defaults)
{
    // Reads the shipped form with no GUI values on top, so every expectation below is one of the
    // form's defaults.
    parameter_record record;
    read_form(varn::test::k7k302::config_home::shipped_form(), record);
    EXPECT_EQ(record.text(named("Name")), QStringLiteral("7K302_22001"));
    EXPECT_EQ(record.text(named("IP address")), QStringLiteral("192.168.1.10"));
    EXPECT_EQ(record.text(named("Port")), QStringLiteral("7000"));
    EXPECT_EQ(record.text(named("Host port")), QStringLiteral("7000"));
    EXPECT_EQ(record.integer(named("Mode")), 1);
    EXPECT_EQ(record.integer(named("Range")), 2);
    EXPECT_EQ(record.integer(named("Enable")), 0);
    EXPECT_EQ(record.integer(named("Acceleration")), 1);
    EXPECT_EQ(record.real(named("X axis")), 50.0f);
    EXPECT_EQ(record.integer(named("Timeout connect, sec")), 60);
    EXPECT_EQ(record.real(named("Displacement LPF")), 500.0f);
}
