/*
 * Installs collect as Qt's global message handler. It sorts each message into a warning or debug
 * list under a mutex and passes it on to the handler it replaced. The destructor puts that handler
 * back.
 */
#include "harness/qt_messages.h"

#include <mutex>

namespace varn::test {

namespace {

std::mutex messages_mutex;
QStringList warnings;
QStringList debug_lines;
QtMessageHandler chained = nullptr;

void collect(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    QtMessageHandler next = nullptr;
    {
        std::lock_guard lock(messages_mutex);
        // Everything but debug and info counts as a warning: warning, critical and fatal.
        if (type != QtDebugMsg && type != QtInfoMsg)
            warnings.append(text);
        else
            debug_lines.append(text);
        next = chained;
    }
    // The earlier handler is called outside the lock.
    if (next)
        next(type, context, text);
}

} // namespace

qt_messages::qt_messages()
{
    std::lock_guard lock(messages_mutex);
    warnings.clear();
    debug_lines.clear();
    chained = qInstallMessageHandler(collect);
    _previous = chained;
}

qt_messages::~qt_messages()
{
    qInstallMessageHandler(_previous);
    std::lock_guard lock(messages_mutex);
    chained = nullptr;
}

QStringList qt_messages::warnings_containing(const QString& text) const
{
    std::lock_guard lock(messages_mutex);
    return warnings.filter(text);
}

QStringList qt_messages::debug_containing(const QString& text) const
{
    std::lock_guard lock(messages_mutex);
    return debug_lines.filter(text);
}

} // namespace varn::test
