#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <vector>

namespace varn::test {

// Runs `script` in Debian's python3 (numpy and scipy are there) with `input`
// on its standard input and returns its standard output. A failing script
// fails the calling test with the interpreter's error text.
QByteArray python(const QString& script, const QByteArray& input = QByteArray());

// Numbers one per line, as the oracle scripts print them.
std::vector<double> parse_numbers(const QByteArray& text);
QByteArray format_numbers(const std::vector<double>& values);

} // namespace varn::test
