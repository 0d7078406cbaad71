#pragma once

class QWidget;

// Windows made in translation units of their own: the checklist and life-list areas
// both name a type RegionKind, so their headers cannot meet in one file. Each returns
// nullptr when this build has no such window.
QWidget* newEditListWindow();
QWidget* newLifeWindow();
QWidget* newSummaryWindow();
