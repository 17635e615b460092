/*
 * Runs a python3 script as a child process to compute reference values, and turns number lists
 * into and out of the one-per-line text those scripts read and print.
 */
#include "support/python_oracle.h"

#include <QtCore/QProcess>

#include <gtest/gtest.h>

namespace varn::test {

QByteArray python(const QString& script, const QByteArray& input)
{
    QProcess p;
    p.start(QStringLiteral(VARN_PYTHON3), {QStringLiteral("-c"), script});
    // On a failed start the empty result parses to no numbers, so the caller's comparisons fail
    // too.
    if (!p.waitForStarted(10000)) {
        ADD_FAILURE() << "python3 did not start: " << VARN_PYTHON3;
        return {};
    }
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        ADD_FAILURE() << "python oracle failed:\n" << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

std::vector<double> parse_numbers(const QByteArray& text)
{
    std::vector<double> values;
    for (const auto& line : text.split('\n')) {
        const auto t = line.trimmed();
        // Blank lines, such as the one after the final newline, are skipped.
        if (!t.isEmpty())
            values.push_back(t.toDouble());
    }
    return values;
}

QByteArray format_numbers(const std::vector<double>& values)
{
    QByteArray out;
    for (double v : values)
        out += QByteArray::number(v, 'g', 17) + '\n';
    return out;
}

} // namespace varn::test
