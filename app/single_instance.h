#pragma once

#include <QtCore/QString>

#include <memory>

class QLockFile;

namespace varn::app {

// Keeps a second copy of the program from running: a lock file named after
// the key in the user's runtime folder (the temporary folder when there is
// none). The lock of a copy that died is taken over; it is released when
// this object goes.
class single_instance
{
public:
    explicit single_instance(const QString& key = QStringLiteral("zandrel.varn"));
    ~single_instance();

    // False when another living copy holds the lock.
    bool acquired() const { return _acquired; }

    static QString lock_path(const QString& key);

private:
    std::unique_ptr<QLockFile> _lock;
    bool _acquired = false;
};

} // namespace varn::app
