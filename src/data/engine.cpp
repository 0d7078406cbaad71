#include "engine.h"

#include <mutex>
#include <sqlite3.h>

void prepareEngine()
{
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}
