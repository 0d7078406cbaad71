#pragma once

#include "reportrows.h"

#include <optional>

// A region summary in the order of its regions (query.region->inRegionOrder), read in
// slices of its regions side by side, as readReportRows says. The slices are cut only
// between regions that both the region's index (NOCASE) and the report's order
// (SORVI_TEXT) put the same way round, so that they join in turn without a merge, and
// balanced by an estimate of their work. When the order's later terms allow
// (RegionSource::laterOrder), each slice is read as the grouping walks it and sorted
// within each region here, not by the engine. Nothing when the summary is too short for
// slicing, cannot be cut, or db cannot share its read (then the caller reads at once);
// slicesRead, when given, is set with the rows. Throws SorviError.
std::optional<ColumnValues> readRegionSlices(Database& db, const ReportQuery& query, const RegionSlicing& slicing,
                                             int* slicesRead);
