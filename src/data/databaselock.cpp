#include "databaselock.h"

#include <QLockFile>

DatabaseLock::DatabaseLock(const QString& databasePath)
    : m_lockPath(databasePath + QStringLiteral(".lock")), m_lock(std::make_unique<QLockFile>(m_lockPath))
{
    // A session lasts for hours: only a holder that is no longer running makes a lock stale.
    m_lock->setStaleLockTime(0);
}

DatabaseLock::~DatabaseLock() = default;

bool DatabaseLock::tryLock()
{
    return m_lock->isLocked() || m_lock->tryLock(0);
}

bool DatabaseLock::isLocked() const
{
    return m_lock->isLocked();
}

bool DatabaseLock::heldByAnother() const
{
    return m_lock->error() == QLockFile::LockFailedError;
}

QString DatabaseLock::holder() const
{
    qint64 pid = 0;
    QString host, application;
    if (!m_lock->getLockInfo(&pid, &host, &application))
        return QString();
    return QStringLiteral("%1, process %2").arg(host).arg(pid);
}
