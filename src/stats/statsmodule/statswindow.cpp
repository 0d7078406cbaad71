/*
 * Exports a C-linkage factory that builds the statistics window and ties the callback to the
 * window's lifetime.
 */
#include "statsmodule.h"

#include "stats/frmstats.h"

extern "C" Q_DECL_EXPORT QWidget* sorviStatsWindow(const std::function<void()>& sightingFilterSet)
{
    static_assert(std::is_same_v<decltype(&sorviStatsWindow), SorviStatsWindowFunction>);
    auto* window = new FrmStats;
    QObject::connect(window, &FrmStats::sightingFilterSet, window, sightingFilterSet);
    return window;
}
