#pragma once

#include <QStringList>
#include <optional>

class Database;

// The region tables that the windows list by name.
enum class RegionLevel { Country, State, County };

// The region kinds the life-list, summary and statistics windows offer; the values are
// the indexes of their optRegion buttons.
enum class RegionKind { World = 0, Country = 1, State = 2, UsaCanada = 3, County = 4 };

// The region table of a kind; none for World and USA/Canada.
std::optional<RegionLevel> regionLevel(RegionKind kind);

// Every region name of a level for a window's region list (Countries without the
// "US/Canada" row, States, Counties), in the order of SORVI_TEXT: case never counts and
// an accented letter sorts with its letter; equal names keep the table's order.
// Throws SorviError.
QStringList regionNames(Database& db, RegionLevel level);

// The Sightings column that holds a level's region names: Country, State, District.
QString sightingsColumn(RegionLevel level);
// The same for a kind: "" for World and USA/Canada.
QString sightingsColumn(RegionKind kind);
