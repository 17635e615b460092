#pragma once

#include "parameter_record.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <array>

namespace varn::k7k302 {

// Codes of the sensor's commands: the index into `command_names`.
enum command_code : int
{
    none = 0,
    get_par = 1,
    set_par = 2,
    synhr = 3,
    get_meas = 4,
    get_serial = 5,
    set_serial = 6,
    factory = 7,
    get_bat = 8,
    set_bat_calibr = 9,
    set_calibr = 10,
    start = 11,
    stop = 12,
    disconnect = 13,
};

inline constexpr std::array<const char*, 14> command_names{
    "NONE",    "GET_PAR", "SET_PAR",        "SYNHR",      "GET_MEAS", "GET_SERIAL", "SET_SERIAL",
    "FACTORY", "GET_BAT", "SET_BAT_CALIBR", "SET_CALIBR", "START",    "STOP",       "DISCONNECT"};

// Bytes of the answer to each command; START is answered frame by frame.
inline constexpr std::array<int, 14> answer_sizes{0, 296, 2, 2, 48, 4, 2, 2, 8, 2, 2, 10768, 2, 0};

inline QString command_name(int code)
{
    return code >= 0 && code < int(command_names.size()) ? QString::fromLatin1(command_names[std::size_t(code)])
                                                         : QString::number(code);
}

inline int answer_size(int code)
{
    return code >= 0 && code < int(answer_sizes.size()) ? answer_sizes[std::size_t(code)] : 0;
}

// One queued command: its name, a zero byte and its payload, and whether
// its answer answers a settings-form button.
struct command
{
    int code = none;
    QByteArray payload;
    bool answer_request = false;
};

inline command make_command(int code, const QByteArray& data = {}, bool answer_request = false)
{
    QByteArray payload(command_names[std::size_t(code)]);
    payload.append('\0');
    payload.append(data);
    return {code, payload, answer_request};
}

// What goes on the link for a queued command: one more zero byte.
inline QByteArray wire(const command& c)
{
    return c.payload + '\0';
}

// The command that ends a session, written outside the queue with only the
// name's zero byte.
inline QByteArray closing_bytes(int code)
{
    return QByteArray(command_names[std::size_t(code)]) + '\0';
}

// Day, month, year + 48 (one byte), hour, minute, second.
inline QByteArray synhr_payload(const QDateTime& t)
{
    const QDate d = t.date();
    const QTime h = t.time();
    const char bytes[] = {char(d.day()), char(d.month()), char((d.year() + 48) % 256),
                          char(h.hour()), char(h.minute()), char(h.second())};
    return QByteArray(bytes, sizeof bytes);
}

inline QByteArray set_par_payload(const parameter_record& record)
{
    return record.block();
}

// Two lower-case hex digits per byte, separated by blanks.
inline QString hex_text(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

} // namespace varn::k7k302
