#include "hw/recorder_csv.h"

#include <QtCore/QFile>

namespace varn::hw {

namespace {

// Text goes to the file in pieces of this size rather than value by value.
constexpr qsizetype flush_size = qsizetype(1) << 16;

// Six significant digits, general notation, C locale: 0.5, 1e-05,
// 1.23457e+08.
QByteArray number(double v)
{
    return QByteArray::number(v, 'g', 6);
}

// A channel's name as one column of the header: the separator becomes a
// comma, a double quote an apostrophe (a reader would take a field that
// starts with one as quoted) and line breaks blanks, so that every reader
// finds one column per channel and the header on one line.
QString column_name(const QString& name)
{
    QString text = recorder::single_line(name);
    text.replace(QLatin1Char(';'), QLatin1Char(','));
    text.replace(QLatin1Char('"'), QLatin1Char('\''));
    return text;
}

} // namespace

recorder_csv::recorder_csv(const std::vector<varn::analog_data*>& channels, QObject* parent)
    : recorder(channels, 0.0, QStringLiteral("csv"), parent)
{
}

recorder_csv::~recorder_csv()
{
    // Stopped here, so that the text still held reaches the file.
    _stop_on_destroy = false;
    stop();
}

void recorder_csv::write_header()
{
    _text = "time;";
    for (const auto& c : head().channels)
        _text += column_name(c.name).toUtf8() + ';';
    flush_text();
}

void recorder_csv::write(double value)
{
    const uint64_t count = head().channels.size();
    if (count != 0 && _values_written % count == 0) {
        const double row = double(_values_written / count);
        _text += '\n';
        _text += number(row / head().rate);
        _text += ';';
    }
    // Appended piece by piece: this runs for every value, and a
    // concatenation would build a temporary each time.
    _text += number(value);
    _text += ';';
    ++_values_written;
    if (_text.size() >= flush_size)
        flush_text();
}

void recorder_csv::flush_text()
{
    if (_text.isEmpty() || !file())
        return;
    if (file()->write(_text) != _text.size())
        writing_failed();
    _text.clear();
}

void recorder_csv::finish_writing(bool finish)
{
    flush_text();
    recorder::finish_writing(finish);
}

} // namespace varn::hw
