#pragma once

#include <QString>
#include <functional>

class QWidget;

// The statistics window, from its module (loaded at the first call, kept for the run).
// sightingFilterSet is called when the window has set appState's sightingQuery to a
// bar's sightings. Throws SorviError when the module is missing or cannot be loaded.
QWidget* makeStatsWindow(const std::function<void()>& sightingFilterSet);
// Loads the module as makeStatsWindow would and returns its file, for sorvi --check.
QString loadStatsModule();
