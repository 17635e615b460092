#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringView>
#include <QtCore/QtEndian>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace varn::k7k302 {

enum class field_kind
{
    text,
    integer,
    real,
};

// One field of the sensor's parameter block, named by its label in the
// settings form.
struct field
{
    const char* name;
    int offset;
    int width;
    field_kind kind;
};

// The sensor's parameters as the block that SET_PAR carries and GET_PAR
// returns: fixed-width zero-padded texts and 32-bit little-endian numbers.
class parameter_record
{
public:
    static constexpr int size = 292;

    static constexpr std::array<field, 31> fields{{
        {"Name", 0, 32, field_kind::text},
        {"Password", 32, 32, field_kind::text},
        {"Ap Name", 64, 32, field_kind::text},
        {"Ap Password", 96, 32, field_kind::text},
        {"IP address", 128, 16, field_kind::text},
        {"Mask", 144, 16, field_kind::text},
        {"Getway", 160, 16, field_kind::text},
        {"Port", 176, 8, field_kind::text},
        {"Mode", 184, 4, field_kind::integer},
        {"Range", 188, 4, field_kind::integer},
        {"Enable", 192, 4, field_kind::integer},
        {"X axis", 196, 4, field_kind::real},
        {"Y axis", 200, 4, field_kind::real},
        {"Z axis", 204, 4, field_kind::real},
        {"Record legth, sec", 208, 4, field_kind::integer},
        {"Record period, sec", 212, 4, field_kind::integer},
        {"Value type", 216, 4, field_kind::integer},
        {"Acceleration", 220, 4, field_kind::integer},
        {"Velocity", 224, 4, field_kind::integer},
        {"Displacement", 228, 4, field_kind::integer},
        {"Averaging time, sec", 232, 4, field_kind::integer},
        {"Acceleration HPF", 236, 4, field_kind::real},
        {"Velocity HPF", 240, 4, field_kind::real},
        {"Displacement HPF", 244, 4, field_kind::real},
        {"Acceleration LPF", 248, 4, field_kind::real},
        {"Velocity LPF", 252, 4, field_kind::real},
        {"Displacement LPF", 256, 4, field_kind::real},
        {"Wakeup period, sec", 260, 4, field_kind::integer},
        {"Timeout connect, sec", 264, 4, field_kind::integer},
        {"Host IP", 268, 16, field_kind::text},
        {"Host port", 284, 8, field_kind::text},
    }};

    // The texts a GET_PAR answer brings ("Name" to "Port"), and its numbers
    // ("Mode" to "Timeout connect, sec"); "Host IP" and "Host port" stay the
    // workstation's own.
    static constexpr int sensor_texts_end = 184;
    static constexpr int numbers_begin = 184;
    static constexpr int numbers_end = 268;

    static const field* find(QStringView name)
    {
        for (const auto& f : fields)
            if (name == QLatin1String(f.name))
                return &f;
        return nullptr;
    }
    // A field that is known to exist, by its name.
    static const field& named(const char* name) { return *find(QString::fromLatin1(name)); }

    // Up to the first zero byte or the field's end, in the local 8-bit
    // encoding.
    QString text(const field& f) const
    {
        const char* p = _block.data() + f.offset;
        return QString::fromLocal8Bit(p, qsizetype(::strnlen(p, std::size_t(f.width))));
    }
    // The text's UTF-8 bytes, cut at the field's width; the rest zero.
    void set_text(const field& f, const QString& value)
    {
        const QByteArray bytes = value.toUtf8();
        char* p = _block.data() + f.offset;
        std::memset(p, 0, std::size_t(f.width));
        std::memcpy(p, bytes.constData(), std::size_t(std::min<qsizetype>(bytes.size(), f.width)));
    }
    std::int32_t integer(const field& f) const { return qFromLittleEndian<std::int32_t>(_block.data() + f.offset); }
    void set_integer(const field& f, std::int32_t value) { qToLittleEndian(value, _block.data() + f.offset); }
    float real(const field& f) const
    {
        return std::bit_cast<float>(qFromLittleEndian<std::uint32_t>(_block.data() + f.offset));
    }
    void set_real(const field& f, float value) { qToLittleEndian(std::bit_cast<std::uint32_t>(value), _block.data() + f.offset); }

    QString text(const char* name) const { return text(named(name)); }
    std::int32_t integer(const char* name) const { return integer(named(name)); }
    void set_integer(const char* name, std::int32_t value) { set_integer(named(name), value); }

    // Copies bytes [begin, end) of a block of `size` bytes.
    void take(const char* block, int begin, int end)
    {
        std::memcpy(_block.data() + begin, block + begin, std::size_t(end - begin));
    }

    QByteArray block() const { return QByteArray(_block.data(), size); }
    const char* data() const { return _block.data(); }

private:
    std::array<char, size> _block{};
};

} // namespace varn::k7k302
