#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QtGlobal>

namespace varn::test {

// Collects what goes to Qt's message log (qDebug, qWarning, ...) from any
// thread for the life of the object; one at a time.
class qt_messages
{
public:
    qt_messages();
    ~qt_messages();
    qt_messages(const qt_messages&) = delete;
    qt_messages& operator=(const qt_messages&) = delete;

    // Warnings and worse that contain `text`.
    QStringList warnings_containing(const QString& text) const;
    // Debug and info lines that contain `text`.
    QStringList debug_containing(const QString& text) const;

private:
    QtMessageHandler _previous = nullptr;
};

} // namespace varn::test
