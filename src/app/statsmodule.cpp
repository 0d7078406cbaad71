#include "statsmodule.h"

#include "stats/statsmodule/statsmodule.h"

#include "data/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace {

struct StatsModule {
    QString file;
    SorviStatsWindowFunction makeWindow = nullptr;
};

// In the library folder beside the program's, as the print module.
QString moduleFile()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/" SORVI_STATS_MODULE_DIR "/")
                           + QStringLiteral(SORVI_STATS_MODULE_FILE));
}

const StatsModule& module()
{
    static StatsModule loaded;
    if (loaded.makeWindow)
        return loaded;
    const QString file = moduleFile();
    if (!QFileInfo::exists(file))
        throw SorviError(ErrFileNotFound, QStringLiteral("The statistics window is not available: '%1' is missing.")
                                              .arg(QDir::toNativeSeparators(file)));
    QLibrary library(file);
    const auto makeWindow = reinterpret_cast<SorviStatsWindowFunction>(library.resolve(kStatsWindowFunctionName));
    if (!makeWindow)
        throw SorviError(ErrCannotOpen, QStringLiteral("The statistics window is not available: %1").arg(library.errorString()));
    // Kept loaded for the rest of the run: QLibrary unloads only on unload().
    loaded = {library.fileName(), makeWindow};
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
