#include "backup.h"

#include "data/database.h"
#include "data/errors.h"
#include "data/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sqlite3.h>
#include <unistd.h>

namespace {

constexpr int kNewestKept = 10;
constexpr int kMonthsKept = 12;
const QString kStampFormat = QStringLiteral("yyyyMMdd-HHmmss");
// A copy goes in pieces, so that a stop is heard soon and little memory is used.
constexpr int kPieceBytes = 4 << 20;
constexpr int kPiecePages = 1024;
const QString kStopped = QStringLiteral("the copy was stopped");

// Asked after each piece of a copy: false stops it.
using GoOn = std::function<bool()>;

std::function<void(const std::atomic<bool>&)>& dailyPace()
{
    static std::function<void(const std::atomic<bool>&)> pace;
    return pace;
}

[[noreturn]] void fail(const QString& text)
{
    throw SorviError(ErrBackup, text);
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// A raw read-only connection, for the copies (they are no program's database).
class ReadConnection {
public:
    explicit ReadConnection(const QString& path)
    {
        const QByteArray name = path.toUtf8();
        if (sqlite3_open_v2(name.constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            m_error = errorText();
    }
    ~ReadConnection() { sqlite3_close_v2(m_db); }
    ReadConnection(const ReadConnection&) = delete;
    ReadConnection& operator=(const ReadConnection&) = delete;

    sqlite3* handle() const { return m_error.isEmpty() ? m_db : nullptr; }
    QString errorText() const { return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory"); }

    // The first column of the first row, or -1 when it cannot be read.
    qint64 scalar(const char* sql) const
    {
        sqlite3_stmt* stmt = nullptr;
        qint64 value = -1;
        if (handle() && sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            value = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        return value;
    }

private:
    sqlite3* m_db = nullptr;
    QString m_error;
};

void moveOver(const QString& from, const QString& to)
{
    std::error_code error;
    std::filesystem::rename(from.toStdString(), to.toStdString(), error);
    if (error)
        fail(QStringLiteral("Could not rename '%1' to '%2': %3").arg(native(from), native(to), QString::fromStdString(error.message())));
}

// SQLite's online backup of source into destination (both open). Without goOn in one
// step, so the destination changes in one transaction or not at all; with it in pieces
// (source holding its read transaction keeps them one state of the file). Returns the
// engine's failure text.
QString copyPages(sqlite3* source, sqlite3* destination, const GoOn& goOn = {})
{
    sqlite3_backup* backup = sqlite3_backup_init(destination, "main", source, "main");
    if (!backup)
        return QString::fromUtf8(sqlite3_errmsg(destination));
    int rc = SQLITE_OK;
    for (int busy = 0; busy < 20;) {
        rc = sqlite3_backup_step(backup, goOn ? kPiecePages : -1);
        if (rc == SQLITE_OK && goOn && goOn())
            continue;
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            break;
        ++busy;
        sqlite3_sleep(100);
    }
    sqlite3_backup_finish(backup);
    if (rc == SQLITE_OK)
        return kStopped;
    if (rc != SQLITE_DONE)
        return QString::fromUtf8(sqlite3_errstr(rc));
    return QString();
}

// Runs one statement on a raw connection; false when it fails.
bool exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Whether source's file bytes alone are its whole database: a file of its own, no write
// transaction open on this connection (a read transaction is fine) and a rollback journal
// (a write-ahead log holds committed pages outside the file).
bool bytesAreWhole(sqlite3* source)
{
    const char* file = sqlite3_db_filename(source, "main");
    if (!file || !*file || (!sqlite3_get_autocommit(source) && sqlite3_txn_state(source, "main") != SQLITE_TXN_READ))
        return false;
    sqlite3_stmt* stmt = nullptr;
    QString mode;
    if (sqlite3_prepare_v2(source, "PRAGMA main.journal_mode", -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        mode = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))).toLower();
    sqlite3_finalize(stmt);
    return !mode.isEmpty() && mode != QLatin1String("wal");
}

// source's page size in bytes.
qint64 pageSize(sqlite3* source)
{
    sqlite3_stmt* stmt = nullptr;
    qint64 size = 4096;
    if (sqlite3_prepare_v2(source, "PRAGMA main.page_size", -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        size = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return size;
}

QString systemError()
{
    return QString::fromLocal8Bit(strerror(errno));
}

// All of data into fd; false, errno saying why, when the disk takes no more (a short
// write is one too: QFile would report it as an unknown error).
bool writeWhole(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// source's file bytes into the new file to, flushed to disk; source holds a read lock.
// They are read through the engine's own handle of the file: closing a second descriptor
// of it would drop every lock this process holds on the file (POSIX), a write
// transaction's on another connection too. Returns the failure text.
QString copyBytes(sqlite3* source, const QString& to, const GoOn& goOn)
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(source, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return QStringLiteral("the database file cannot be read");
    sqlite3_int64 size = 0;
    if (const int rc = file->pMethods->xFileSize(file, &size); rc != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errstr(rc));
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return out.errorString();
    QByteArray piece(qsizetype(std::min<sqlite3_int64>(size, kPieceBytes)), Qt::Uninitialized);
    for (sqlite3_int64 done = 0; done < size;) {
        const int want = int(std::min<sqlite3_int64>(size - done, kPieceBytes));
        if (const int rc = file->pMethods->xRead(file, piece.data(), want, done); rc != SQLITE_OK)
            return QString::fromUtf8(sqlite3_errstr(rc));
        if (!writeWhole(out.handle(), piece.constData(), want))
            return systemError();
        done += want;
        if (goOn && !goOn())
            return kStopped;
    }
    if (fdatasync(out.handle()) != 0)
        return systemError();
    return QString();
}

// A plain copy of the file under a read lock, which keeps every writer out until it is
// done: the same pages the online backup would write, at the speed of the disk. A read
// transaction that source holds already is kept.
QString copyFile(sqlite3* source, const QString& part, const GoOn& goOn)
{
    const bool begin = sqlite3_get_autocommit(source);
    if (begin && !exec(source, "BEGIN"))
        return QString::fromUtf8(sqlite3_errmsg(source));
    const QString error = exec(source, "SELECT count(*) FROM sqlite_master") ? copyBytes(source, part, goOn)
                                                                          : QString::fromUtf8(sqlite3_errmsg(source));
    if (begin)
        exec(source, "COMMIT");
    return error;
}

QString copyWithEngine(sqlite3* source, const QString& part, const GoOn& goOn)
{
    sqlite3* destination = nullptr;
    const QByteArray name = part.toUtf8();
    QString error;
    if (sqlite3_open_v2(name.constData(), &destination, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        error = QString::fromUtf8(sqlite3_errmsg(destination));
    else
        error = copyPages(source, destination, goOn);
    sqlite3_close_v2(destination);
    return error;
}

// Copies source to target by way of "<target>.part", renamed when complete.
void writeCopy(sqlite3* source, const QString& target, const GoOn& goOn = {})
{
    const QString part = target + QStringLiteral(".part");
    if (QFileInfo::exists(part) && !QFile::remove(part))
        fail(QStringLiteral("The backup to '%1' failed: '%2' is in the way.").arg(native(target), native(part)));
    const QString error = bytesAreWhole(source) ? copyFile(source, part, goOn) : copyWithEngine(source, part, goOn);
    if (!error.isEmpty()) {
        QFile::remove(part);
        QFile::remove(part + QStringLiteral("-journal"));
        fail(QStringLiteral("The backup to '%1' failed: %2.").arg(native(target), error));
    }
    moveOver(part, target);
}

QString reasonWord(const QString& reason)
{
    QString word;
    for (const QChar c : reason) {
        if (c.isLetter() && c.unicode() < 128)
            word += c.toLower();
    }
    return word.isEmpty() ? QStringLiteral("copy") : word;
}

// The name of a copy of database, followed by tail (a pattern).
QRegularExpression copyName(const QFileInfo& database, const QString& tail = QString())
{
    return QRegularExpression(QRegularExpression::anchoredPattern(
                                  QRegularExpression::escape(database.completeBaseName()) +
                                  QStringLiteral("-(\\d{8}-\\d{6})(?:-(\\d+))?-([a-z]+)\\.") +
                                  QRegularExpression::escape(database.suffix()) + tail),
                              QRegularExpression::CaseInsensitiveOption);
}

// Removes the temporary files of this database's copies that stopped halfway (a killed
// program, a power cut). A copy being written changes its file all the time, so one left
// unchanged for a quarter of an hour is no running copy's; a complete copy is never
// touched, nor another database's files.
void removeStoppedCopies(const QString& databasePath)
{
    constexpr qint64 kStoppedAfterSecs = 15 * 60;
    const QRegularExpression part = copyName(QFileInfo(databasePath), QStringLiteral("\\.part(?:-journal)?"));
    const QDateTime now = QDateTime::currentDateTime();
    const QFileInfoList files =
        QDir(Backups::folder(databasePath)).entryInfoList({QStringLiteral("*.part*")}, QDir::Files);
    for (const QFileInfo& file : files) {
        if (part.match(file.fileName()).hasMatch() && file.lastModified().secsTo(now) > kStoppedAfterSecs)
            QFile::remove(file.absoluteFilePath());
    }
}

// The copies by their names alone, newest first (sightings -1): counting each copy's
// sightings is for the restore list, not for the daily check at every start.
QList<Backups::Copy> namedCopies(const QString& databasePath)
{
    const QFileInfo database(databasePath);
    const QRegularExpression name = copyName(database);
    QList<std::pair<int, Backups::Copy>> numbered;   // copies of one second are numbered 1, 2, ...
    const QFileInfoList files = QDir(Backups::folder(databasePath)).entryInfoList(QDir::Files);
    for (const QFileInfo& file : files) {
        const auto m = name.match(file.fileName());
        if (!m.hasMatch())
            continue;
        Backups::Copy copy;
        copy.path = file.absoluteFilePath();
        copy.made = QDateTime::fromString(m.captured(1), kStampFormat);
        copy.reason = m.captured(3).toLower();
        copy.size = file.size();
        if (copy.made.isValid())
            numbered.push_back({m.captured(2).isEmpty() ? 1 : m.captured(2).toInt(), copy});
    }
    std::sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) {
        return a.second.made != b.second.made ? a.second.made > b.second.made : a.first > b.first;
    });
    QList<Backups::Copy> copies;
    for (const auto& entry : numbered)
        copies << entry.second;
    return copies;
}

// Whether a copy was made on day: only that day's names are read, so a full folder costs
// the daily check at every start no more than an empty one.
bool hasCopyOfDay(const QString& databasePath, const QDate& day)
{
    const QRegularExpression name = copyName(QFileInfo(databasePath));
    const QString stamp = QStringLiteral("*-") + day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("-*");
    for (const QString& file : QDir(Backups::folder(databasePath)).entryList({stamp}, QDir::Files)) {
        const auto m = name.match(file);
        if (m.hasMatch() && QDateTime::fromString(m.captured(1), kStampFormat).date() == day)
            return true;
    }
    return false;
}

void prune(const QString& databasePath, const QDateTime& now)
{
    const QList<Backups::Copy> copies = namedCopies(databasePath);
    QList<QDateTime> made;
    for (const Backups::Copy& copy : copies)
        made << copy.made;
    QList<QDateTime> keep = Backups::toKeep(made, now);
    for (const Backups::Copy& copy : copies) {
        // Two copies of one second: each kept time keeps one of them.
        if (!keep.removeOne(copy.made))
            QFile::remove(copy.path);
    }
}

// The path for a new copy of databasePath in its backups folder, which is made if need be.
QString newCopyPath(const QString& databasePath, const QString& reason, const QDateTime& now)
{
    const QFileInfo database(databasePath);
    const QString dir = Backups::folder(databasePath);
    if (!QDir().mkpath(dir))
        fail(QStringLiteral("The backup folder '%1' could not be made.").arg(native(dir)));
    const QString stem = database.completeBaseName() + QLatin1Char('-') + now.toString(kStampFormat);
    const QString tail = QLatin1Char('-') + reasonWord(reason) + QLatin1Char('.') + database.suffix();
    // Copies of one second, whatever their reason, are numbered so that they sort.
    QString numbered = stem;
    for (int n = 2; !QDir(dir).entryList({numbered + QStringLiteral("-[a-zA-Z]*")}, QDir::Files).isEmpty(); ++n)
        numbered = stem + QLatin1Char('-') + QString::number(n);
    return dir + QLatin1Char('/') + numbered + tail;
}

// A copy of db into the backups folder; the old copies beyond the rule go unless the
// caller prunes later (a restore must not lose the copy it is about to read).
QString makeCopy(Database& db, const QString& reason, const QDateTime& now, bool pruneNow = true)
{
    const QString target = newCopyPath(db.path(), reason, now);
    removeStoppedCopies(db.path());
    writeCopy(db.handle(), target);
    if (pruneNow)
        prune(db.path(), now);
    return target;
}

int monthIndex(const QDate& date)
{
    return date.year() * 12 + date.month() - 1;
}

} // namespace

namespace Backups {

QString folder(const QString& databasePath)
{
    return QFileInfo(databasePath).absolutePath() + QStringLiteral("/backups");
}

QString beforeChange(Database& db, const QString& reason)
{
    return makeCopy(db, reason, QDateTime::currentDateTime());
}

std::unique_ptr<DailyCopy> DailyCopy::start(Database& db, std::function<void()> whenWriteWaits,
                                             std::function<void()> finished, const QDateTime& now)
{
    const QString path = db.path();
    removeStoppedCopies(path);
    if (hasCopyOfDay(path, now.date()))
        return nullptr;
    std::unique_ptr<DailyCopy> copy(new DailyCopy);
    const QString target = newCopyPath(path, QStringLiteral("daily"), now);
    std::unique_ptr<Database> reader = Database::openReader(path);
    // The read lock now, before any change of the day can come.
    if (!exec(reader->handle(), "BEGIN") || !exec(reader->handle(), "SELECT count(*) FROM sqlite_master"))
        fail(QStringLiteral("The backup to '%1' failed: %2.")
                 .arg(native(target), QString::fromUtf8(sqlite3_errmsg(reader->handle()))));
    std::shared_ptr<void> waiting = db.readBehind(std::move(whenWriteWaits));
    copy->m_thread = std::thread(&DailyCopy::run, copy.get(), std::move(reader), std::move(waiting), path, target, now,
                                 std::move(finished));
    return copy;
}

void DailyCopy::run(std::unique_ptr<Database> reader, std::shared_ptr<void> waiting, const QString& databasePath,
                    const QString& target, const QDateTime& now, std::function<void()> finished)
{
    {
        std::unique_lock<std::mutex> hold(m_mutex);
        m_goes.wait(hold, [this] { return m_go; });
    }
    const std::function<void(const std::atomic<bool>&)> pace = dailyPace();
    const GoOn goOn = [&] {
        if (pace)
            pace(m_stop);
        return !m_stop.load();
    };
    try {
        if (m_stop)
            fail(kStopped);
        writeCopy(reader->handle(), target, goOn);
        m_path = target;
    } catch (const SorviError& e) {
        if (m_stop)
            m_stopped = true;
        else
            m_failure = e.message();
    }
    // The read lock first, then the writes' wait for it.
    reader.reset();
    waiting.reset();
    if (!m_path.isEmpty())
        prune(databasePath, now);
    if (finished)
        finished();
}

DailyCopy::~DailyCopy()
{
    stop();
}

void DailyCopy::go()
{
    {
        const std::lock_guard<std::mutex> hold(m_mutex);
        m_go = true;
    }
    m_goes.notify_one();
}

void DailyCopy::wait()
{
    go();
    if (m_thread.joinable())
        m_thread.join();
}

void DailyCopy::stop()
{
    m_stop = true;
    wait();
}

QString daily(Database& db, const QDateTime& now)
{
    const std::unique_ptr<DailyCopy> copy = DailyCopy::start(db, {}, {}, now);
    if (!copy)
        return QString();
    copy->wait();
    if (!copy->failure().isEmpty())
        fail(copy->failure());
    return copy->path();
}

void setDailyCopyPace(std::function<void(const std::atomic<bool>& stopping)> pace)
{
    dailyPace() = std::move(pace);
}

void backUpTo(Database& db, const QString& target, const CopyProgress& progress)
{
    if (QFileInfo(target).canonicalFilePath() == QFileInfo(db.path()).canonicalFilePath())
        fail(QStringLiteral("'%1' is the database itself; choose another file for the backup.").arg(native(target)));
    GoOn goOn;
    qint64 done = 0;
    if (progress) {
        // Each call of goOn follows one piece: bytes of the file, or pages by the engine.
        const qint64 total = QFileInfo(db.path()).size();
        const qint64 piece = bytesAreWhole(db.handle()) ? qint64(kPieceBytes) : qint64(kPiecePages) * pageSize(db.handle());
        goOn = [&, total, piece] {
            done = std::min(done + piece, total);
            return progress(done, total);
        };
    }
    writeCopy(db.handle(), target, goOn);
}

QList<Copy> list(const QString& databasePath)
{
    QList<Copy> copies = namedCopies(databasePath);
    for (Copy& copy : copies)
        copy.sightings = int(ReadConnection(copy.path).scalar("SELECT count(*) FROM Sightings"));
    return copies;
}

QList<QDateTime> toKeep(QList<QDateTime> made, const QDateTime& now)
{
    std::sort(made.begin(), made.end(), std::greater<>());
    QList<QDateTime> keep = made.mid(0, kNewestKept);
    QList<int> months;
    for (const QDateTime& when : made) {
        const int month = monthIndex(when.date());
        const int age = monthIndex(now.date()) - month;
        if (age < 0 || age >= kMonthsKept || months.contains(month))
            continue;
        months << month;
        if (!keep.contains(when))
            keep << when;
    }
    std::sort(keep.begin(), keep.end(), std::greater<>());
    return keep;
}

QString restore(Database& db, const QString& copyPath)
{
    {
        const std::shared_ptr<Database> copy = Database::open(copyPath, OpenMode::ReadOnly);
        const Schema::Standing standing = Schema::standing(*copy);
        copy->close();
        if (standing == Schema::Standing::Newer)
            fail(QStringLiteral("'%1' was written by a newer Sorvi; it is not restored.").arg(native(copyPath)));
        if (standing == Schema::Standing::Foreign)
            fail(QStringLiteral("'%1' is not a Sorvi database; it is not restored.").arg(native(copyPath)));
    }
    const QDateTime now = QDateTime::currentDateTime();
    const QString safety = makeCopy(db, QStringLiteral("restore"), now, false);
    const ReadConnection source(copyPath);
    if (!source.handle())
        fail(QStringLiteral("'%1' cannot be read: %2.").arg(native(copyPath), source.errorText()));
    const QString error = copyPages(source.handle(), db.handle());
    prune(db.path(), now);
    if (!error.isEmpty())
        fail(QStringLiteral("Restoring '%1' failed: %2. The database is as it was.").arg(native(copyPath), error));
    return safety;
}

QString restoreFile(const QString& copyPath, const QString& givenPath)
{
    // Through a link the records go where the link points: the link stays.
    const QFileInfo given(givenPath);
    const QString databasePath =
        !given.isSymLink() ? givenPath : given.exists() ? given.canonicalFilePath() : given.symLinkTarget();
    const ReadConnection source(copyPath);
    if (!source.handle() || source.scalar("SELECT count(*) FROM sqlite_master") < 0)
        fail(QStringLiteral("'%1' cannot be read; nothing was restored.").arg(native(copyPath)));
    const QString part = databasePath + QStringLiteral(".restoring");
    writeCopy(source.handle(), part);
    QString kept;
    if (QFileInfo::exists(databasePath)) {
        kept = databasePath + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString(kStampFormat);
        moveOver(databasePath, kept);
        // A journal left beside the old file would be played into the restored one.
        for (const char* side : {"-journal", "-wal", "-shm"}) {
            if (QFileInfo::exists(databasePath + QLatin1String(side)))
                moveOver(databasePath + QLatin1String(side), kept + QLatin1String(side));
        }
    }
    moveOver(part, databasePath);
    return kept;
}

} // namespace Backups
