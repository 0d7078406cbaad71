#include "regionsummaries.h"

#include "sqltext.h"

#include <QStringList>
#include <array>

namespace {

struct Shape {
    const char* view;
    const char* region;
    // The two further region columns the view shows of the first sighting, in its order.
    const char* shown[2];
    bool keepsBlankRegion;
};

// The views as resources/upgrades/012-region-summaries.sql makes them.
constexpr std::array<Shape, 3> kShapes{{
    {"Summary2", "State", {"District", "Country"}, false},
    {"Summary4", "Country", {"District", "State"}, true},
    {"Summary6", "District", {"State", "Country"}, false},
}};

const Shape* shapeOf(const RegionSummary& summary)
{
    for (const Shape& s : kShapes)
        if (summary.view == QLatin1String(s.view))
            return &s;
    return nullptr;
}

} // namespace

std::optional<RegionSummary> findRegionSummary(const QString& name)
{
    for (const Shape& s : kShapes)
        if (name.compare(QLatin1String(s.view), Qt::CaseInsensitive) == 0)
            return RegionSummary{QLatin1String(s.view), QLatin1String(s.region), s.keepsBlankRegion};
    return std::nullopt;
}

QString groupedRegionColumn(const RegionSummary& summary)
{
    return QStringLiteral("\"Sightings\".") + quoteIdentifier(summary.region);
}

QString regionSummaryFilter(const RegionSummary& summary)
{
    // "> ''" keeps the sightings that "<> ''" keeps and lets the walk skip the blank ones.
    return summary.keepsBlankRegion ? QString() : groupedRegionColumn(summary) + QStringLiteral(" > ''");
}

QString regionSummarySql(const RegionSummary& summary, const QString& condition)
{
    const Shape* shape = shapeOf(summary);
    if (!shape)
        return QString();
    const QString region = QLatin1String(shape->region);
    QStringList conditions;
    if (const QString own = regionSummaryFilter(summary); !own.isEmpty())
        conditions.append(own);
    if (!condition.isEmpty())
        conditions.append(QLatin1Char('(') + condition + QLatin1Char(')'));
    const QString where = conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    QString shown;
    for (const char* column : shape->shown)
        shown += QStringLiteral("Sightings.%1 AS First%1, ").arg(QLatin1String(column));
    // The walk of the region's index meets a group's sightings by date, then key: the bare
    // key beside MIN(Date) is the first sighting's.
    return QStringLiteral("SELECT First.%1, First.Bird_ID, RegionData.Name, RegionData.SortOrder, First.FirstDate, "
                          "Sightings.Site AS FirstSite, %2First.Sightings "
                          "FROM (SELECT %1, Bird_ID, MIN(Date) AS FirstDate, Sighting_ID, COUNT(*) AS Sightings "
                          "FROM Sightings%3 GROUP BY %1, Bird_ID) AS First "
                          "INNER JOIN RegionData ON RegionData.Bird_ID = First.Bird_ID "
                          "INNER JOIN Sightings ON Sightings.Sighting_ID = First.Sighting_ID")
        .arg(region, shown, where);
}
