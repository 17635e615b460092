#pragma once

#include "support/log_capture.h"
#include "support/private_settings.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStringList>
#include <QtXml/QDomDocument>

#include <cstdio>
#include <random>

namespace varn::test {

// The program's data directory under a private settings folder.
inline QString data_directory(const private_settings& s)
{
    return s.data() + QStringLiteral("/Zandrel/varn");
}

// Every line of the log files in `folder`, oldest file first.
inline QStringList log_lines(const QString& folder)
{
    QStringList lines;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("log_*")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            lines += QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    return lines;
}

inline QByteArray read_file(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool write_file(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

inline QDomElement parse_root(const QByteArray& data)
{
    QDomDocument doc;
    doc.setContent(data);
    return doc.documentElement();
}

// The tool plug-ins' file names in the order the folder lists them.
inline QStringList listed_tools(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.so")}, QDir::Files, QDir::Unsorted);
}

// `data` damaged at random: cut short, a few bytes overwritten, or a
// stretch of it repeated elsewhere.
inline QByteArray damaged(QByteArray data, std::mt19937& random)
{
    switch (random() % 3) {
    case 0:
        data.truncate(int(random() % data.size()));
        break;
    case 1:
        for (int k = 0, n = 1 + int(random() % 8); k < n; ++k)
            data[int(random() % data.size())] = char(random() % 256);
        break;
    default: {
        const int from = int(random() % data.size());
        const int length = int(random() % 64);
        data.insert(int(random() % data.size()), data.mid(from, length));
    }
    }
    return data;
}

// A binary blob damaged at random as `damaged` does, or one of its 32-bit
// words replaced by a large value, as a damaged count or size would be.
inline QByteArray damaged_blob(QByteArray blob, std::mt19937& random)
{
    if (random() % 4 != 0 || blob.size() < 4)
        return damaged(blob, random);
    const int at = int(random() % (blob.size() - 3));
    const quint32 value = quint32(random()) >> (random() % 32);
    for (int k = 0; k < 4; ++k)
        blob[at + k] = char(value >> (24 - 8 * k));
    return blob;
}

// The seed of a fuzz test: `fallback` unless VARN_FUZZ_SEED names another.
// Printed, so a failing run can be repeated.
inline unsigned fuzz_seed(unsigned fallback)
{
    bool ok = false;
    const unsigned chosen = qEnvironmentVariable("VARN_FUZZ_SEED").toUInt(&ok);
    const unsigned seed = ok ? chosen : fallback;
    std::printf("fuzz seed %u (VARN_FUZZ_SEED to change)\n", seed);
    return seed;
}

} // namespace varn::test
