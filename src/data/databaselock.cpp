#include "databaselock.h"

#include <QByteArrayList>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A holder that has made the file but not written it yet is this young at most.
constexpr qint64 kWritingSeconds = 10;

QByteArray ownProgramName()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section(u'/', -1).toUtf8();
}

QByteArray contents()
{
    return QByteArray::number(qint64(::getpid())) + '\n' + ownProgramName() + '\n' +
           QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n' +
           QSysInfo::bootUniqueId() + '\n';
}

struct Holder {
    qint64 pid = 0;
    QByteArray program;
    QByteArray host;
    QByteArray machine;
    QByteArray boot;
};

bool parse(const QByteArray& text, Holder& holder)
{
    const QByteArrayList lines = text.split('\n');
    if (lines.size() < 3)
        return false;
    bool ok = false;
    holder.pid = lines[0].toLongLong(&ok);
    if (!ok || holder.pid <= 0)
        return false;
    holder.program = lines[1];
    holder.host = lines[2];
    if (lines.size() >= 5) {
        holder.machine = lines[3];
        holder.boot = lines[4];
    }
    return true;
}

// A process that has ended but that its parent has not yet collected (a zombie) still
// answers to its number, though it holds no file any more.
bool hasEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype name = line.lastIndexOf(')');   // the program's name may hold anything
    return name >= 0 && line.size() > name + 2 && (line[name + 2] == 'Z' || line[name + 2] == 'X');
}

// A process of this machine that is gone, or whose number another program has now.
bool isGone(const Holder& holder)
{
    if (holder.machine == QSysInfo::machineUniqueId() && !holder.boot.isEmpty() &&
        holder.boot != QSysInfo::bootUniqueId())
        return true;   // written before a restart
    if (::kill(pid_t(holder.pid), 0) != 0 && errno == ESRCH)
        return true;
    if (hasEnded(holder.pid))
        return true;
    const QString running = QFileInfo(QStringLiteral("/proc/%1/exe").arg(holder.pid)).symLinkTarget();
    return !running.isEmpty() && running.section(u'/', -1).toUtf8() != holder.program;
}

QByteArray readAll(int fd)
{
    QByteArray text;
    char buffer[512];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() < 4096)
        text.append(buffer, n);
    return text;
}

// The one name of the file, however it was reached (a link, "..", a relative path), so
// that every route to it meets at one lock. A file not made yet is named by its folder.
QString canonicalPath(const QString& path)
{
    const QFileInfo file(path);
    const QString canonical = file.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QString folder = file.absoluteDir().canonicalPath();
    return folder.isEmpty() ? file.absoluteFilePath() : folder + u'/' + file.fileName();
}

} // namespace

DatabaseLock::DatabaseLock(const QString& databasePath)
    : m_lockPath(lockPathFor(databasePath))
{
}

QString DatabaseLock::lockPathFor(const QString& databasePath)
{
    return canonicalPath(databasePath) + QStringLiteral(".lock");
}

DatabaseLock::~DatabaseLock()
{
    if (m_fd < 0)
        return;
    // Removed while still held, so that nobody finds it unheld and judges it.
    ::unlink(QFile::encodeName(m_lockPath).constData());
    ::close(m_fd);
}

bool DatabaseLock::tryLock()
{
    if (m_fd >= 0)
        return true;
    m_heldByAnother = false;
    const QByteArray path = QFile::encodeName(m_lockPath);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::flock(fd, LOCK_EX | LOCK_NB);   // a new file: nobody else can hold it yet
            const QByteArray text = contents();
            if (::write(fd, text.constData(), size_t(text.size())) != text.size()) {
                ::unlink(path.constData());
                ::close(fd);
                return false;
            }
            m_fd = fd;
            return true;
        }
        if (errno != EEXIST)
            return false;
        switch (removeIfStale()) {
        case Leftover::Live:
            m_heldByAnother = true;
            return false;
        case Leftover::Stale:
        case Leftover::Gone:
            break;   // try again
        }
    }
    return false;   // stale, but it could not be removed
}

DatabaseLock::Leftover DatabaseLock::removeIfStale() const
{
    const QByteArray path = QFile::encodeName(m_lockPath);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? Leftover::Gone : Leftover::Live;
    struct stat held {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0) {
        ::close(fd);
        return Leftover::Live;
    }
    Holder holder;
    bool stale = false;
    if (parse(readAll(fd), holder))
        stale = holder.host == QSysInfo::machineHostName().toUtf8() && isGone(holder);
    else
        stale = QDateTime::currentSecsSinceEpoch() - qint64(held.st_mtime) > kWritingSeconds;
    // Only this very file: another Sorvi may have replaced it meanwhile.
    struct stat now {};
    if (stale && ::stat(path.constData(), &now) == 0 && now.st_dev == held.st_dev && now.st_ino == held.st_ino)
        ::unlink(path.constData());
    ::close(fd);
    return stale ? Leftover::Stale : Leftover::Live;
}

QString DatabaseLock::holder() const
{
    QFile file(m_lockPath);
    Holder holder;
    if (!file.open(QIODevice::ReadOnly) || !parse(file.read(4096), holder))
        return QString();
    return QStringLiteral("%1, process %2").arg(QString::fromUtf8(holder.host)).arg(holder.pid);
}
