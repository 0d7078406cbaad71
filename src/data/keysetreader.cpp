/*
 * Reads a query's keys on a second thread with its own read-only connection, while the constructor
 * waits just for the last row. Two promises carry the results: the last row's keys early, the full
 * KeyRows later, followed by a queued call of m_arrived. take() joins the thread, then returns the
 * full result or rethrows its error.
 */
#include "keysetreader.h"

#include "database.h"
#include "errors.h"
#include "statement.h"

#include <QObject>
#include <QScopeGuard>
#include <sqlite3.h>

KeysetReader::KeysetReader(Database& database, const SqlQuery& lastRow, int origins,
                           ReadAll readAll, std::function<void()> arrived)
    : m_result(m_all.get_future()), m_notifier(std::make_unique<QObject>()), m_arrived(std::move(arrived))
{
    std::future<std::vector<qint64>> first = m_first.get_future();
    // These captures are evaluated on the owner's thread, so the worker does not touch database
    // itself and the hold from readBehind exists before the read begins.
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
        // The destructor does not run when a constructor throws, and destroying a joinable
        // std::thread would terminate the program.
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
    // A promise can be set only once: a failure after the last row is known must reach the owner
    // through m_all alone.
    bool firstKnown = false;
    try {
        const std::unique_ptr<Database> reader = Database::openReader(path);
        // A closed window stops the read within a few thousand engine steps.
        sqlite3_progress_handler(
            reader->handle(), 1000, [](void* stop) { return static_cast<std::atomic<bool>*>(stop)->load() ? 1 : 0; }, &m_stop);
        // One transaction spans both reads, so the last row and the full keys describe the same
        // state of the file.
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
        // Declared after done and ahead, so it joins the helper before they are destroyed, on an
        // exception too.
        const auto endAhead = qScopeGuard([&] {
            done = true;
            if (ahead.joinable())
                ahead.join();
        });
        KeyRows all = readAll(*reader, m_stop, [&](const TreeWalk& walk) {
            if (!ahead.joinable())
                ahead = std::thread([&, walk] { walk.roots.empty() ? readFileAhead(path, done) : readTreesAhead(path, walk, done); });
        });
        transaction.commit();
        return all;
    } catch (...) {
        if (!firstKnown)
            m_first.set_exception(std::current_exception());
        throw;
    }
}
