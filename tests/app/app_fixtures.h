#pragma once

#include "support/log_capture.h"
#include "support/private_settings.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStringList>
#include <QtXml/QDomDocument>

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

} // namespace varn::test
