/*
 * Loads the statistics library on first need and keeps its window-making function in a static, so
 * both public functions share one load.
 */
#include "statsmodule.h"

#include "stats/statsmodule/statsmodule.h"

#include "data/errors.h"
#include "data/programmodule.h"

#include <QDir>

namespace {

struct StatsModule {
    QString file;
    SorviStatsWindowFunction makeWindow = nullptr;
};

// In the library folder beside the program's, as the print module.
const StatsModule& module()
{
    static StatsModule loaded;
    if (loaded.makeWindow)
        return loaded;
    const ProgramModule library =
        loadProgramModule(QStringLiteral(SORVI_STATS_MODULE_DIR), QStringLiteral(SORVI_STATS_MODULE_FILE),
                          {QLatin1String(kStatsWindowFunctionName)}, QStringLiteral("The statistics window"),
                          ErrFileNotFound, ErrCannotOpen);
    // Assigned after loading has succeeded: a load that throws leaves makeWindow null, and the
    // next call tries again. Element 0 is the one function name asked for.
    loaded = {library.file, reinterpret_cast<SorviStatsWindowFunction>(library.functions[0])};
    return loaded;
}

} // namespace

QWidget* makeStatsWindow(const std::function<void()>& sightingFilterSet)
{
    return module().makeWindow(sightingFilterSet);
}

QString loadStatsModule()
{
    return QDir::toNativeSeparators(module().file);
}
