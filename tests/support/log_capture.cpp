/*
 * Routes the process-wide logger into a temporary folder while a log_capture lives, and lets a
 * test count logged lines once the log thread has caught up. wait_for_log queues a call onto the
 * logger's thread and waits until it runs, so lines logged before it have been handled;
 * lines_matching relies on that before reading the files.
 */
#include "support/log_capture.h"

#include "core/logger.h"
#include "core/queued_call.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <future>
#include <memory>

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
    // Every file named log_* in the folder is read, so the count covers all files the logger wrote
    // there; a file that cannot be opened is skipped.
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
    varn::post_queued(logger::getInstance(), [done] { done->set_value(); });
    if (answered.wait_for(limit) != std::future_status::ready)
        ADD_FAILURE() << "the log thread has not written what was logged within " << limit.count() << " ms";
}

} // namespace varn::test
