#pragma once

#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

#include <chrono>

namespace varn::test {

// Points the process-wide log at a fresh folder for the life of the object,
// so a test can look at the lines the code under test wrote.
class log_capture
{
public:
    log_capture();
    ~log_capture();
    // Waits until every line logged so far is written, then counts the lines
    // that contain `text`.
    int lines_matching(const QString& text) const;
    QString folder() const { return _dir.path(); }

private:
    QTemporaryDir _dir;
};

// Waits until the log thread has handled every line logged so far. A log
// thread that does not answer within `limit` (generous: a sanitizer build
// writes tens of thousands of lines slowly) fails the calling test.
void wait_for_log(std::chrono::milliseconds limit = std::chrono::seconds(120));

} // namespace varn::test
