#pragma once

#include "readahead.h"
#include "sqlquery.h"

#include <QString>
#include <atomic>
#include <functional>
#include <limits>
#include <future>
#include <memory>
#include <thread>
#include <vector>

class Database;
class QObject;

// A dynaset's keys: rows x origins, row after row.
struct KeyRows {
    static constexpr qint64 NullKey = std::numeric_limits<qint64>::min();  // a NULL key
    std::vector<qint64> keys;
    size_t rows = 0;
};

// Reads a keyset behind the window: on a thread of its own, through a read-only
// connection of its own, in one read transaction. First the keys of one row (lastRow:
// a query whose first row is the set's last), then the whole keyset (readAll, given that
// connection, a flag set when the read is to stop, and a ReadAhead). Both come from the
// same state of the file, so the row is the keyset's last.
//
// The constructor returns once that one row is known (its keys, or none for an empty
// set); a failure up to then is thrown. arrived is called on the constructing thread's
// event loop when the whole keyset is there. The destructor stops the read and waits.
class KeysetReader {
public:
    // Has the file read from disk beside the read, once: the pages of the trees walked
    // as given, or with no tree the whole file. An index read in key order visits its pages
    // all over the file: after a restart each would be a wait for the disk. Seeks wait
    // behind it, so a read that seeks first calls it after them.
    using ReadAhead = std::function<void(const TreeWalk& walk)>;
    using ReadAll = std::function<KeyRows(Database&, const std::atomic<bool>& stop, const ReadAhead& readAhead)>;

    // database: the program's connection to the file, whose writes wait for this read.
    KeysetReader(Database& database, const SqlQuery& lastRow, int origins,
                 ReadAll readAll, std::function<void()> arrived);
    ~KeysetReader();
    KeysetReader(const KeysetReader&) = delete;
    KeysetReader& operator=(const KeysetReader&) = delete;

    // The last row's keys; empty when the set has no row.
    const std::vector<qint64>& lastRow() const { return m_lastRow; }
    // Waits for the whole keyset; throws SorviError when its read failed. Once only.
    KeyRows take();

private:
    KeyRows run(const QString& path, const SqlQuery& lastRow, int origins,
                const ReadAll& readAll);

    std::atomic<bool> m_stop = false;
    std::promise<std::vector<qint64>> m_first;
    std::promise<KeyRows> m_all;
    std::future<KeyRows> m_result;
    std::vector<qint64> m_lastRow;
    std::unique_ptr<QObject> m_notifier;
    std::function<void()> m_arrived;
    std::thread m_thread;
};
