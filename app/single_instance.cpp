#include "app/single_instance.h"

#include <QtCore/QDir>
#include <QtCore/QLockFile>
#include <QtCore/QStandardPaths>

namespace varn::app {

single_instance::single_instance(const QString& key)
    : _lock(std::make_unique<QLockFile>(lock_path(key)))
{
    // Only a dead holder makes a lock stale, never its age: a copy may run
    // for weeks.
    _lock->setStaleLockTime(0);
    _acquired = _lock->tryLock(0);
}

single_instance::~single_instance() = default;

QString single_instance::lock_path(const QString& key)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return QDir(dir).filePath(key + QStringLiteral(".lock"));
}

} // namespace varn::app
