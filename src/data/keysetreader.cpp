#include "keysetreader.h"

#include "database.h"
#include "errors.h"
#include "statement.h"

#include <QFile>
#include <QObject>
#include <QScopeGuard>
#include <algorithm>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// True when nine in ten of the file's pages are in the page cache already.
bool mostlyCached(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size <= 0)
        return false;
    const size_t size = size_t(info.st_size);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED)
        return false;
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((size + page - 1) / page);
    const bool known = ::mincore(map, size, resident.data()) == 0;
    ::munmap(map, size);
    const auto cached = std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; });
    return known && size_t(cached) * 10 >= resident.size() * 9;
}

// An index read in key order visits its pages all over the file: after a restart each
// is a wait for the disk. Reading the whole file through beside it turns that into one
// stream, many times faster; a file already cached costs a copy on another core. Seeks
// wait behind the stream, so a read that seeks first starts it after them.
void readAhead(const QString& path, const std::atomic<bool>& stop)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (mostlyCached(fd)) {
        ::close(fd);
        return;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::vector<char> buffer(1 << 20);
    while (!stop && ::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
}

} // namespace

KeysetReader::KeysetReader(Database& database, const SqlQuery& lastRow, int origins,
                           ReadAll readAll, std::function<void()> arrived)
    : m_result(m_all.get_future()), m_notifier(std::make_unique<QObject>()), m_arrived(std::move(arrived))
{
    std::future<std::vector<qint64>> first = m_first.get_future();
    m_thread = std::thread([this, path = database.path(), reading = database.readBehind(), lastRow, origins,
                            readAll = std::move(readAll)]() mutable {
        try {
            m_all.set_value(run(path, lastRow, origins, readAll));
        } catch (...) {
            m_all.set_exception(std::current_exception());
        }
        // The read's transaction and connection are closed: writes need not wait any more.
        reading.reset();
        // Queued to the owner's thread: the owner joins this thread before the notifier goes.
        QMetaObject::invokeMethod(m_notifier.get(), [this] { m_arrived(); }, Qt::QueuedConnection);
    });
    try {
        m_lastRow = first.get();
    } catch (...) {
        m_stop = true;
        m_thread.join();
        throw;
    }
}

KeysetReader::~KeysetReader()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

KeyRows KeysetReader::take()
{
    if (m_thread.joinable())
        m_thread.join();
    return m_result.get();
}

KeyRows KeysetReader::run(const QString& path, const SqlQuery& lastRow, int origins,
                          const ReadAll& readAll)
{
    bool firstKnown = false;
    try {
        const std::unique_ptr<Database> reader = Database::openReader(path);
        // A closed window stops the read within a few thousand engine steps.
        sqlite3_progress_handler(
            reader->handle(), 1000, [](void* stop) { return static_cast<std::atomic<bool>*>(stop)->load() ? 1 : 0; }, &m_stop);
        Transaction transaction(*reader);
        std::vector<qint64> last;
        {
            Statement first(*reader, lastRow.text, lastRow.parameters);
            if (first.next()) {
                for (int o = 0; o < origins; ++o) {
                    const QVariant key = first.value(o);
                    last.push_back(key.isValid() ? key.toLongLong() : KeyRows::NullKey);
                }
            }
        }
        m_first.set_value(last);
        firstKnown = true;
        std::atomic<bool> done = false;
        std::thread ahead;
        const auto endAhead = qScopeGuard([&] {
            done = true;
            if (ahead.joinable())
                ahead.join();
        });
        KeyRows all = readAll(*reader, m_stop, [&] {
            if (!ahead.joinable())
                ahead = std::thread([&] { readAhead(path, done); });
        });
        transaction.commit();
        return all;
    } catch (...) {
        if (!firstKnown)
            m_first.set_exception(std::current_exception());
        throw;
    }
}
