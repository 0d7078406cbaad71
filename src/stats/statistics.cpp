#include "statistics.h"

#include "common/appstate.h"
#include "data/database.h"
#include "data/parallelscan.h"
#include "data/regionnames.h"
#include "data/sqlquery.h"
#include "data/statement.h"
#include "reports/formula.h"

#include <QMap>
#include <QThread>
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace {

// The region as a condition on Sightings; "" for World.
QString regionCondition(const StatsRegion& region, SqlParameters& params)
{
    switch (region.kind) {
    case RegionKind::World:
        return QString();
    case RegionKind::UsaCanada:
        return QStringLiteral("Sightings.Country IN (") + params.add(QStringLiteral("USA")) + QStringLiteral(", ")
               + params.add(QStringLiteral("Canada")) + QLatin1Char(')');
    default:
        return QStringLiteral("Sightings.") + sightingsColumn(region.kind) + QStringLiteral(" = ") + params.add(region.name);
    }
}

QString regionFormula(const StatsRegion& region)
{
    switch (region.kind) {
    case RegionKind::World:
        return QString();
    case RegionKind::UsaCanada:
        return QStringLiteral("({Sightings.Country} = 'USA' Or {Sightings.Country} = 'Canada')");
    default:
        return QStringLiteral("{Sightings.") + sightingsColumn(region.kind) + QStringLiteral("} = ") + formulaLiteral(region.name);
    }
}

QString joined(const QStringList& parts, const QString& word)
{
    QStringList present;
    for (const QString& p : parts)
        if (!p.isEmpty())
            present << p;
    return present.join(word);
}

QString where(const QStringList& conditions)
{
    const QString all = joined(conditions, QStringLiteral(" AND "));
    return all.isEmpty() ? QString() : QStringLiteral(" WHERE ") + all;
}

// The sightings of a bird: Bird_ID 0 is a sighting whose bird was never chosen.
const QString kHasBird = QStringLiteral("Sightings.Bird_ID <> 0");

QString formulaDate(const QDate& d)
{
    return QStringLiteral("Date(%1,%2,%3)")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

} // namespace

YearCount StatsNumbers::year(int year) const
{
    for (const YearCount& y : years)
        if (y.year == year)
            return y;
    YearCount none;
    none.year = year;
    return none;
}

QStringList statsRegionNames(Database& db, RegionKind kind)
{
    const auto level = regionLevel(kind);
    return level ? regionNames(db, *level) : QStringList();
}

namespace {

constexpr int kBirdKeys = 65536;   // Bird_ID is a 16-bit signed key
constexpr int kYears = 10000;
constexpr int kNoDay = std::numeric_limits<int>::max();

int birdKey(int birdId) { return birdId + 32768; }

// "yyyy-MM-dd" as yyyyMMdd: ordered as the texts are. Dates are stored only in that
// form (the schema checks it).
int dayKey(const unsigned char* t)
{
    const auto digits = [t](int from, int count) {
        int v = 0;
        for (int i = from; i < from + count; ++i)
            v = v * 10 + (t[i] - '0');
        return v;
    };
    return digits(0, 4) * 10000 + digits(5, 2) * 100 + digits(8, 2);
}

QDate dateOfKey(int key)
{
    const QDate date(key / 10000, key / 100 % 100, key % 100);
    // A text the schema lets through that is no calendar day still counts in its month.
    return date.isValid() ? date : QDate(key / 10000, qBound(1, key / 100 % 100, 12), 1);
}

// A set of small non-negative numbers (bird keys, day indexes) as bits, grown on demand.
class BitSet {
public:
    // True when n was not in the set.
    bool insert(size_t n)
    {
        const size_t word = n / 64;
        if (word >= m_words.size())
            m_words.resize(std::max(word + 1, m_words.size() * 2));
        const quint64 bit = quint64(1) << (n % 64);
        if (m_words[word] & bit)
            return false;
        m_words[word] |= bit;
        ++m_count;
        return true;
    }
    void unite(const BitSet& other)
    {
        if (other.m_words.size() > m_words.size())
            m_words.resize(other.m_words.size());
        m_count = 0;
        for (size_t w = 0; w < m_words.size(); ++w) {
            if (w < other.m_words.size())
                m_words[w] |= other.m_words[w];
            m_count += std::popcount(m_words[w]);
        }
    }
    int count() const { return m_count; }

private:
    std::vector<quint64> m_words;
    int m_count = 0;
};

struct PlaceTally {
    QString name;   // as first met
    BitSet birds;
    int sightings = 0;
};

// The places of a slice by the bytes of their names. Names that differ only in the case
// of ASCII letters are one place, as the column compares them.
class PlaceIndex {
public:
    PlaceTally& at(const char* text, int bytes)
    {
        // Looked up without a copy of the name: this runs once for every sighting.
        if (PlaceTally* known = m_bySpelling.value(QByteArrayView(text, bytes)))
            return *known;
        m_spellings.push_back(std::make_unique<QByteArray>(text, bytes));
        const QByteArray& spelling = *m_spellings.back();
        PlaceTally& tally = places[spelling.toLower()];
        if (tally.name.isEmpty())
            tally.name = QString::fromUtf8(spelling);
        m_bySpelling.insert(QByteArrayView(spelling), &tally);
        return tally;
    }

    std::map<QByteArray, PlaceTally> places;   // by the folded name

private:
    std::vector<std::unique_ptr<QByteArray>> m_spellings;
    QHash<QByteArrayView, PlaceTally*> m_bySpelling;
};

// The counts of one slice of the sightings, to be merged with the other slices'.
struct Tally {
    std::vector<int> firstDay = std::vector<int>(kBirdKeys, kNoDay);
    BitSet birds;
    std::vector<BitSet> birdsInYear = std::vector<BitSet>(kYears);
    std::vector<int> sightingsInYear = std::vector<int>(kYears);
    BitSet fieldDays;   // by year * 372 + month * 31 + day
    int sightings = 0;
    int firstKey = kNoDay;
    int latestKey = 0;
    PlaceIndex places;

    void add(int bird, const unsigned char* date, const char* place, int placeBytes);
    void merge(Tally& other);
};

void Tally::add(int bird, const unsigned char* date, const char* place, int placeBytes)
{
    ++sightings;
    birds.insert(bird);
    if (placeBytes > 0) {
        PlaceTally& tally = places.at(place, placeBytes);
        ++tally.sightings;
        tally.birds.insert(bird);
    }
    if (!date)
        return;
    const int day = dayKey(date);
    const int year = day / 10000;
    firstDay[bird] = std::min(firstDay[bird], day);
    firstKey = std::min(firstKey, day);
    latestKey = std::max(latestKey, day);
    ++sightingsInYear[year];
    birdsInYear[year].insert(bird);
    fieldDays.insert(size_t(year) * 372 + (day / 100 % 100) * 31 + day % 100);
}

void Tally::merge(Tally& other)
{
    for (int b = 0; b < kBirdKeys; ++b)
        firstDay[b] = std::min(firstDay[b], other.firstDay[b]);
    birds.unite(other.birds);
    for (int y = 0; y < kYears; ++y) {
        if (other.birdsInYear[y].count() > 0)
            birdsInYear[y].unite(other.birdsInYear[y]);
        sightingsInYear[y] += other.sightingsInYear[y];
    }
    fieldDays.unite(other.fieldDays);
    sightings += other.sightings;
    firstKey = std::min(firstKey, other.firstKey);
    latestKey = std::max(latestKey, other.latestKey);
    for (auto& [key, place] : other.places.places) {
        PlaceTally& mine = places.places[key];
        if (mine.name.isEmpty())
            mine.name = place.name;
        mine.sightings += place.sightings;
        mine.birds.unite(place.birds);
    }
}

QString placeColumnOf(RegionKind kind)
{
    switch (kind) {
    case RegionKind::World: return QStringLiteral("Country");
    case RegionKind::UsaCanada:
    case RegionKind::Country: return QStringLiteral("State");
    case RegionKind::State: return QStringLiteral("District");
    case RegionKind::County: return QStringLiteral("Site");
    }
    return QString();
}

// Sightings a slice reads at least: below that a thread costs more than it saves.
constexpr qlonglong kSliceRows = 100000;
constexpr int kMaxSlices = 8;
// A region with at most this share of the table (1/n) is read through its index: each
// of its rows costs a page lookup, dearer than dozens of rows of the plain pass.
constexpr qlonglong kSmallRegionShare = 64;

// True when the region's condition holds for at most limit sightings; counts through
// the region's index and stops past limit.
bool smallRegion(Database& db, const SqlQuery& region, qlonglong limit)
{
    QVariantList params = region.parameters;
    params << limit + 1;
    Statement count(db, QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM Sightings WHERE ") + region.text
                            + QStringLiteral(" LIMIT ?") + QString::number(params.size()) + QLatin1Char(')'),
                    params);
    return count.next() && count.value(0).toLongLong() <= limit;
}

} // namespace

StatsNumbers statsNumbers(Database& db, const StatsRegion& region, int topPlaces)
{
    // One pass over the table in key order, split into slices of Sighting_ID that run on
    // threads of their own; a GROUP BY or an index walk over a million rows costs more
    // than one pass. A small region is read through its index instead. Bird keys and
    // years are tallied in arrays.
    StatsNumbers numbers;
    numbers.placeColumn = placeColumnOf(region.kind);
    Statement bounds(db, QStringLiteral("SELECT MIN(Sighting_ID), MAX(Sighting_ID) FROM Sightings"));
    if (!bounds.next() || bounds.value(0).isNull())
        return numbers;
    const qlonglong low = bounds.value(0).toLongLong();
    const qlonglong high = bounds.value(1).toLongLong();
    bounds.reset();

    SqlParameters params;
    const QString inRegion = regionCondition(region, params);
    const qlonglong span = high - low + 1;
    const bool small = !inRegion.isEmpty() && smallRegion(db, SqlQuery(inRegion, params.values), span / kSmallRegionShare);
    const QString range = QStringLiteral("Sighting_ID BETWEEN ?%1 AND ?%2").arg(params.values.size() + 1).arg(params.values.size() + 2);
    const SqlQuery query(QStringLiteral("SELECT Bird_ID, Date, Sightings.") + numbers.placeColumn
                             + (small ? QStringLiteral(" FROM Sightings") : QStringLiteral(" FROM Sightings NOT INDEXED"))
                             + where({inRegion, kHasBird, range}),
                         params.values);
    const int slices = small ? 1 : int(std::clamp<qlonglong>(span / kSliceRows, 1, std::min(kMaxSlices, std::max(1, QThread::idealThreadCount()))));
    QList<ScanSlice> bySighting;
    for (int i = 0; i < slices; ++i)
        bySighting.append({low + span * i / slices, low + span * (i + 1) / slices - 1});
    std::vector<Tally> tallies(slices);
    scanInSlices(db.path(), query, bySighting, [&tallies](int slice, const ScanRow& row) {
        const auto* date = reinterpret_cast<const unsigned char*>(row.text(1));
        const char* place = row.text(2);
        tallies[slice].add(birdKey(row.integer(0)), date, place, row.bytes(2));
    });
    Tally& all = tallies[0];
    for (int i = 1; i < slices; ++i)
        all.merge(tallies[i]);

    QMap<int, int> lifersByDay;
    std::vector<int> newInYear(kYears);
    for (int bird = 0; bird < kBirdKeys; ++bird) {
        if (all.firstDay[bird] != kNoDay) {
            ++lifersByDay[all.firstDay[bird]];
            ++newInYear[all.firstDay[bird] / 10000];
        }
    }
    int total = 0;
    for (auto it = lifersByDay.cbegin(); it != lifersByDay.cend(); ++it) {
        total += it.value();
        numbers.growth.append({dateOfKey(it.key()), it.value(), total});
    }
    numbers.undatedLifers = all.birds.count() - total;
    numbers.lifeTotal = all.birds.count();
    numbers.sightings = all.sightings;
    numbers.days = all.fieldDays.count();
    if (all.latestKey > 0) {
        numbers.first = dateOfKey(all.firstKey);
        numbers.latest = dateOfKey(all.latestKey);
        for (int y = all.firstKey / 10000; y <= all.latestKey / 10000; ++y)
            numbers.years.append({y, all.birdsInYear[y].count(), newInYear[y], all.sightingsInYear[y]});
    }
    for (const auto& [key, place] : all.places.places)
        numbers.places.append({place.name, place.birds.count(), place.sightings});
    std::sort(numbers.places.begin(), numbers.places.end(), [](const PlaceCount& a, const PlaceCount& b) {
        if (a.species != b.species)
            return a.species > b.species;
        return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    });
    numbers.places = numbers.places.mid(0, topPlaces);
    return numbers;
}

QList<qlonglong> liferSightings(Database& db, const StatsRegion& region, int year)
{
    SqlParameters params;
    const QString inRegion = regionCondition(region, params);
    const QString from = params.add(QDate(year, 1, 1));
    const QString to = params.add(QDate(year, 12, 31));
    const QString sql = QStringLiteral("WITH firsts(bird, first) AS (SELECT Bird_ID, MIN(Date) FROM Sightings")
                        + where({inRegion, kHasBird}) + QStringLiteral(" GROUP BY Bird_ID) "
                                                                       "SELECT MIN(Sightings.Sighting_ID) FROM firsts "
                                                                       "JOIN Sightings ON Sightings.Bird_ID = firsts.bird "
                                                                       "AND Sightings.Date = firsts.first")
                        + where({inRegion, QStringLiteral("firsts.first BETWEEN ") + from + QStringLiteral(" AND ") + to})
                        + QStringLiteral(" GROUP BY firsts.bird ORDER BY 1");
    Statement rows(db, sql, params.values);
    QList<qlonglong> ids;
    while (rows.next())
        ids.append(rows.value(0).toLongLong());
    return ids;
}

Drill regionDrill(const StatsRegion& region)
{
    SqlParameters params;
    return {SqlQuery(regionCondition(region, params), params.values), regionFormula(region)};
}

Drill yearDrill(const StatsRegion& region, int year)
{
    SqlParameters params;
    const QString inRegion = regionCondition(region, params);
    const QString from = params.add(QDate(year, 1, 1));
    const QString to = params.add(QDate(year, 12, 31));
    const QString condition = joined({inRegion, QStringLiteral("Sightings.Date BETWEEN ") + from + QStringLiteral(" AND ") + to},
                                     QStringLiteral(" AND "));
    const QString formula = joined({regionFormula(region),
                                    QStringLiteral("{Sightings.Date} >= ") + formulaDate(QDate(year, 1, 1)),
                                    QStringLiteral("{Sightings.Date} <= ") + formulaDate(QDate(year, 12, 31))},
                                   QStringLiteral(" And "));
    return {SqlQuery(condition, params.values), formula};
}

Drill placeDrill(const StatsRegion& region, const QString& column, const QString& place)
{
    SqlParameters params;
    const QString inRegion = regionCondition(region, params);
    const QString condition = joined({inRegion, QStringLiteral("Sightings.") + column + QStringLiteral(" = ") + params.add(place)},
                                     QStringLiteral(" AND "));
    const QString formula = joined({regionFormula(region),
                                    QStringLiteral("{Sightings.") + column + QStringLiteral("} = ") + formulaLiteral(place)},
                                   QStringLiteral(" And "));
    return {SqlQuery(condition, params.values), formula};
}

Drill sightingsDrill(const QList<qlonglong>& sightingIds)
{
    // The list travels as one bound JSON array; the report gets one IN list.
    QStringList numbers;
    QStringList terms;
    for (qlonglong id : sightingIds) {
        numbers << QString::number(id);
        terms << QStringLiteral("{Sightings.Sighting_ID} = '") + QString::number(id) + QLatin1Char('\'');
    }
    if (sightingIds.isEmpty())
        return {SqlQuery(QStringLiteral("0")), QStringLiteral("{Sightings.Sighting_ID} = ''")};
    const SqlQuery condition(QStringLiteral("Sightings.Sighting_ID IN (SELECT value FROM json_each(?1))"),
                             {QString(QLatin1Char('[') + numbers.join(QLatin1Char(',')) + QLatin1Char(']'))});
    return {condition, terms.join(QStringLiteral(" Or "))};
}

SqlQuery drillQuery(const QString& baseQuery, const Drill& drill)
{
    if (drill.condition.text.isEmpty())
        return SqlQuery(baseQuery + kDefaultOrder);
    return SqlQuery(baseQuery + QStringLiteral("WHERE ") + drill.condition.text + kDefaultOrder, drill.condition.parameters);
}
