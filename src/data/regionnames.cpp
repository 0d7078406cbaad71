/*
 * Turns a region level into a query on its table or into a Sightings column, and narrows a region
 * kind to a level first, so that both sightingsColumn overloads share one mapping.
 */
#include "regionnames.h"

#include "statement.h"
#include "textfold.h"

namespace {

QString namesQuery(RegionLevel level)
{
    switch (level) {
    case RegionLevel::Country:
        return QStringLiteral("SELECT Country FROM Countries WHERE Country IS NOT NULL AND Country <> 'US/Canada'");
    case RegionLevel::State:
        // A null name let through here would show up in the list as an empty string, through
        // toString().
        return QStringLiteral("SELECT StateName FROM States WHERE StateName IS NOT NULL");
    case RegionLevel::County:
        return QStringLiteral("SELECT County FROM Counties WHERE County IS NOT NULL");
    }
    return {};
}

} // namespace

QStringList regionNames(Database& db, RegionLevel level)
{
    QStringList names;
    Statement rows(db, namesQuery(level));
    while (rows.next())
        names << rows.value(0).toString();
    // The queries have no ORDER BY, so the order is settled here.
    sortTexts(names);
    return names;
}

QString sightingsColumn(RegionLevel level)
{
    switch (level) {
    case RegionLevel::Country: return QStringLiteral("Country");
    case RegionLevel::State: return QStringLiteral("State");
    case RegionLevel::County: return QStringLiteral("District");
    }
    return {};
}

std::optional<RegionLevel> regionLevel(RegionKind kind)
{
    switch (kind) {
    case RegionKind::Country: return RegionLevel::Country;
    case RegionKind::State: return RegionLevel::State;
    case RegionKind::County: return RegionLevel::County;
    // Also catches a number outside the enum that was cast to a kind.
    default: return std::nullopt;
    }
}

QString sightingsColumn(RegionKind kind)
{
    const auto level = regionLevel(kind);
    // Kind 4 becomes level County and gives "District"; kind 3 has no level and gives an empty
    // string.
    return level ? sightingsColumn(*level) : QString();
}
