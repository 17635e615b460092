#include "support/log_capture.h"

#include "core/logger.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>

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
    wait_for_log();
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

void wait_for_log(std::chrono::milliseconds limit)
{
    // Shared: after a timeout the log thread may still answer.
    auto done = std::make_shared<std::promise<void>>();
    auto answered = done->get_future();
    // Qt's queue hands the marker over under a lock thread sanitizer builds
    // do not see; this mutex, held while the marker is posted and taken
    // first by the marker, shows them the hand-over.
    static std::mutex posting;
    {
        const std::lock_guard lock(posting);
        QMetaObject::invokeMethod(
            logger::getInstance(),
            [done] {
                { const std::lock_guard handed_over(posting); }
                done->set_value();
            },
            Qt::QueuedConnection);
    }
    if (answered.wait_for(limit) != std::future_status::ready)
        ADD_FAILURE() << "the log thread has not written what was logged within " << limit.count() << " ms";
}

} // namespace varn::test
