#include "support/log_capture.h"

#include "core/logger.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <future>

namespace varn::test {

log_capture::log_capture()
{
    logger::init(_dir.path(), 10, logger::MB, 0);
}

log_capture::~log_capture()
{
    logger::close();
}

int log_capture::lines_matching(const QString& text) const
{
    std::promise<void> done;
    QMetaObject::invokeMethod(logger::getInstance(), [&] { done.set_value(); }, Qt::QueuedConnection);
    done.get_future().wait();
    int count = 0;
    for (const auto& name : QDir(_dir.path()).entryList({QStringLiteral("log_*")}, QDir::Files)) {
        QFile f(_dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const auto& line : f.readAll().split('\n'))
            count += QString::fromUtf8(line).contains(text) ? 1 : 0;
    }
    return count;
}

} // namespace varn::test
