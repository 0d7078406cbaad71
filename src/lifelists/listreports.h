#pragma once

#include "marking.h"

#include <QString>
#include <optional>

class ReportObject;

// The settings of one life-list or summary report run, by region kind and list type.
struct ListReport {
    QString templateName;   // file name in the program folder
    QString selection;      // record selection; "" leaves the template's own in force
    QString formula;        // formula value 0: "strTitle = 'World Life List'"
    QString windowTitle;
};

// yearText: the year box's text for a year list, nullopt for a life list. name: the
// chosen region's name (ignored for World and USA/Canada); it is written into formulas
// as a literal with its quotes doubled.
ListReport firstSightingReport(RegionKind kind, const QString& name, const std::optional<QString>& yearText);
ListReport unsightedReport(RegionKind kind, const QString& name, const std::optional<QString>& yearText);
ListReport summaryReport(RegionKind kind, const QString& name, const std::optional<QString>& yearText);

// Whether a summary marks sightings first: the year summaries and USA/Canada life.
bool summaryMarks(RegionKind kind, bool yearList);

// Sort key 0 of the detailed life list by the index of its optSort button:
// 0 by name, 1 by date, 2 checklist order.
QString firstSightingSortKey(int sortIndex);

// Gives report every setting of settings (the template found by appState().paths, the
// data from appDatabase), so nothing of an earlier run stays in force. Sort keys are left
// alone.
void applyReport(ReportObject& report, const ListReport& settings);
