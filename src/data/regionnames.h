#pragma once

#include <QStringList>

class Database;

// The region tables that the windows list by name.
enum class RegionLevel { Country, State, County };

// Every region name of a level for a window's region list (Countries without the
// "US/Canada" row, States, Counties), in the order of SORVI_TEXT: case never counts and
// an accented letter sorts with its letter; equal names keep the table's order.
// Throws SorviError.
QStringList regionNames(Database& db, RegionLevel level);

// The Sightings column that holds a level's region names: Country, State, District.
QString sightingsColumn(RegionLevel level);
