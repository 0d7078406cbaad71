#pragma once

#include <functional>

class QWidget;

// The entry point of the statistics module, looked up by this name when it is loaded.
// Returns a new statistics window (the caller owns it) that calls sightingFilterSet
// whenever it has set appState's sightingQuery to a bar's or point's sightings.
extern "C" {
using SorviStatsWindowFunction = QWidget* (*)(const std::function<void()>& sightingFilterSet);
}

inline constexpr char kStatsWindowFunctionName[] = "sorviStatsWindow";
