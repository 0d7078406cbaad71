#include "engine.h"

#include <mutex>
#include <sqlite3.h>

void prepareEngine()
{
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

namespace {

// Before main: a caller that starts the engine itself (a raw sqlite3_open_v2, as a backup
// copy or a benchmark's reference scan does) would otherwise be first and leave the
// statistics on for the life of the process.
const bool preparedAtStart = (prepareEngine(), true);

} // namespace
