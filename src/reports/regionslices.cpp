#include "regionslices.h"

#include "data/database.h"
#include "data/errors.h"
#include "data/orderslices.h"
#include "data/parallelscan.h"
#include "data/sortedkeyset.h"
#include "data/sqltext.h"
#include "data/textfold.h"

#include <QFileInfo>
#include <QHash>
#include <QThread>
#include <algorithm>
#include <string>
#include <sqlite3.h>
#include <vector>

namespace {

// Sightings looked up, evenly over their keys, to weigh the regions.
constexpr qlonglong kSamples = 1024;
// A group costs about as much as walking this many sightings: the first sighting's row,
// the bird's row, its place in the sort.
constexpr double kGroupWeight = 8;
// Beyond this many regions the cuts are not looked for.
constexpr int kMaxRegions = 20000;
// On 15 cores under a load of 11-14, 12 slices read the World summary a little faster
// than 8 (8 than 6, 6 than 4).
constexpr int kMostSlices = 12;
// Regions that sort elsewhere than the index puts them each take a slice of their own;
// with more than this the summary is read at once.
constexpr int kMaxApart = 8;

struct Region {
    QString value;   // one spelling, as the index holds it
    double cost = 0;
};

// What NOCASE compares: ASCII letters folded, every other character as it is.
QString nocaseKey(const QString& text)
{
    QString key = text;
    for (QChar& c : key)
        if (c.unicode() < 128)
            c = c.toLower();
    return key;
}

QString whereClause(const QStringList& conditions)
{
    QStringList parts;
    for (const QString& c : conditions)
        if (!c.isEmpty())
            parts.append(QLatin1Char('(') + c + QLatin1Char(')'));
    return parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

// The region column's distinct values in the index's order, one seek each; empty when
// there are more than kMaxRegions, or one is not text (the shell can store a number or
// bytes there, which the two orders do not place alike).
std::vector<Region> distinctRegions(Database& db, const RegionSummary& summary)
{
    const QString column = groupedRegionColumn(summary);
    Statement seek(db, QStringLiteral("WITH RECURSIVE r(v) AS (SELECT MIN(%1) FROM Sightings%2 "
                                      "UNION ALL SELECT (SELECT MIN(%1) FROM Sightings WHERE %1 > r.v) FROM r "
                                      "WHERE r.v IS NOT NULL LIMIT ?) SELECT v, typeof(v) = 'text' FROM r WHERE v IS NOT NULL")
                           .arg(column, whereClause({regionSummaryFilter(summary)})),
                   {kMaxRegions + 1});
    std::vector<Region> regions;
    while (seek.next()) {
        if (!seek.value(1).toBool())
            return {};
        regions.push_back({seek.value(0).toString(), 0});
    }
    if (regions.size() > size_t(kMaxRegions))
        return {};
    return regions;
}

// Each region's estimated work: its sightings, counted in a sample of evenly spaced keys,
// and its groups, which grow with its sightings up to one per bird. Returns the number of
// regions the sample met.
int weighRegions(Database& db, const ReportQuery& q, std::vector<Region>& regions)
{
    // Each aggregate on its own, so that each is one seek.
    Statement range(db, QStringLiteral("SELECT (SELECT MIN(Sighting_ID) FROM Sightings), (SELECT MAX(Sighting_ID) FROM Sightings), "
                                       "(SELECT COUNT(*) FROM RegionData)"));
    if (!range.next() || range.value(0).isNull())
        return 0;
    const qlonglong low = range.value(0).toLongLong();
    // Rounded up, so that the samples reach the last key.
    const qlonglong step = std::max<qlonglong>(1, (range.value(1).toLongLong() - low + kSamples) / kSamples);
    const double birds = std::max(1.0, range.value(2).toDouble());

    QHash<QString, size_t> index;
    for (size_t i = 0; i < regions.size(); ++i)
        index.insert(nocaseKey(regions[i].value), i);
    std::vector<double> sampled(regions.size(), 0);
    const QString column = groupedRegionColumn(q.region->summary);
    Statement sample(db, QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i + 1 < ?) "
                                        "SELECT %1 FROM k CROSS JOIN Sightings ON Sightings.Sighting_ID = ? + k.i * ?%2")
                             .arg(column, whereClause({regionSummaryFilter(q.region->summary), q.region->condition})),
                     QVariantList{kSamples, low, step} + q.region->parameters);
    while (sample.next()) {
        const auto at = index.constFind(nocaseKey(sample.value(0).toString()));
        if (at != index.constEnd())
            sampled[*at] += 1;
    }
    // A region the sample missed has fewer sightings than a step, or none the condition
    // keeps, as most have when there is one.
    const double missed = q.region->condition.isEmpty() ? 0.5 : 0;
    int met = 0;
    for (size_t i = 0; i < regions.size(); ++i) {
        met += sampled[i] > 0 ? 1 : 0;
        const double sightings = std::max(sampled[i], missed) * double(step);
        regions[i].cost = sightings + kGroupWeight * std::min(sightings, birds);
    }
    return met;
}

// The regions (indexes into regions) that keep the report's order when read in the
// index's: as many as can, found as a longest rising run; the others stand apart.
std::vector<size_t> inOrder(const std::vector<Region>& regions)
{
    std::vector<size_t> tails;                    // the least last region of a run of each length
    std::vector<size_t> before(regions.size());   // the region before each in its run
    for (size_t i = 0; i < regions.size(); ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), i, [&](size_t a, size_t b) {
            return compareText(regions[a].value, regions[b].value) < 0;
        });
        before[i] = at == tails.begin() ? i : *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<size_t> run;
    if (tails.empty())
        return run;
    for (size_t i = tails.back();; i = before[i]) {
        run.push_back(i);
        if (before[i] == i)
            break;
    }
    std::reverse(run.begin(), run.end());
    return run;
}

// Where the run is cut (positions in it, each starting a slice): at every forced
// position, and wherever a slice would cost more than limit.
std::vector<size_t> cutsUnder(const std::vector<double>& costs, const std::vector<bool>& forced, double limit)
{
    std::vector<size_t> cuts;
    double cost = 0;
    for (size_t i = 0; i < costs.size(); ++i) {
        if (i > 0 && (forced[i] || (cost > 0 && cost + costs[i] > limit))) {
            cuts.push_back(i);
            cost = 0;
        }
        cost += costs[i];
    }
    return cuts;
}

// The cuts, the forced ones among them, into at most slices more slices than those
// force, whose greatest cost is as small as can be.
std::vector<size_t> balancedCuts(const std::vector<double>& costs, const std::vector<bool>& forced, int slices)
{
    const size_t allowed = size_t(slices) + size_t(std::count(forced.begin(), forced.end(), true));
    double low = 0, high = 0;
    for (double c : costs) {
        low = std::max(low, c);
        high += c;
    }
    for (int step = 0; step < 40 && high - low > 1; ++step) {
        const double mid = (low + high) / 2;
        if (cutsUnder(costs, forced, mid).size() + 1 <= allowed)
            high = mid;
        else
            low = mid;
    }
    return cutsUnder(costs, forced, high);
}

// The conditions on the grouped region of each slice, in the report's order: the rows
// without a region; ranges of the regions in order, none holding a region that stands
// apart; and each region that stands apart on its own, where it sorts. Nothing when the
// regions give one slice only, when too many stand apart, or when one that stands apart
// sorts equal to another (their rows would interleave).
std::optional<QList<SqlQuery>> sliceConditions(const std::vector<Region>& regions, const QString& column, int slices)
{
    const std::vector<size_t> run = inOrder(regions);
    std::vector<bool> inRun(regions.size(), false);
    for (size_t i : run)
        inRun[i] = true;
    // Each region apart with the position in the run before which it sorts.
    std::vector<std::pair<size_t, size_t>> apart;
    for (size_t i = 0; i < regions.size(); ++i) {
        if (inRun[i])
            continue;
        const auto at = std::lower_bound(run.begin(), run.end(), i, [&](size_t a, size_t b) {
            return compareText(regions[a].value, regions[b].value) < 0;
        });
        if (at != run.end() && compareText(regions[*at].value, regions[i].value) == 0)
            return std::nullopt;
        apart.emplace_back(size_t(at - run.begin()), i);
    }
    if (apart.size() > size_t(kMaxApart))
        return std::nullopt;
    std::sort(apart.begin(), apart.end(), [&](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : compareText(regions[a.second].value, regions[b.second].value) < 0;
    });
    for (size_t k = 1; k < apart.size(); ++k)
        if (compareText(regions[apart[k - 1].second].value, regions[apart[k].second].value) == 0)
            return std::nullopt;

    // A region apart is read between two slices of the run.
    std::vector<double> costs;
    for (size_t i : run)
        costs.push_back(regions[i].cost);
    std::vector<bool> forced(run.size(), false);
    for (const auto& a : apart)
        if (a.first < run.size())
            forced[a.first] = true;
    const std::vector<size_t> cuts = balancedCuts(costs, forced, slices);
    if (cuts.empty() && apart.empty())
        return std::nullopt;

    QList<SqlQuery> conditions{SqlQuery(column + QStringLiteral(" IS NULL"))};
    auto nextApart = apart.begin();
    const auto addApartBefore = [&](size_t position) {
        for (; nextApart != apart.end() && nextApart->first <= position; ++nextApart)
            conditions.append(SqlQuery(column + QStringLiteral(" = ?"), {regions[nextApart->second].value}));
    };
    for (size_t piece = 0; piece <= cuts.size(); ++piece) {
        const size_t from = piece == 0 ? 0 : cuts[piece - 1];
        const size_t to = piece == cuts.size() ? run.size() : cuts[piece];
        addApartBefore(from);
        // The range, in the index's order, from the piece's first region to the next one's.
        const size_t low = from == 0 ? 0 : run[from];
        const size_t high = to == run.size() ? regions.size() : run[to];
        QStringList terms;
        QVariantList values;
        if (from > 0) {
            terms << column + QStringLiteral(" >= ?");
            values << regions[low].value;
        }
        if (to < run.size()) {
            terms << column + QStringLiteral(" < ?");
            values << regions[high].value;
        }
        QStringList others;
        for (size_t i = low; i < high; ++i) {
            if (!inRun[i]) {
                others << QStringLiteral("?");
                values << regions[i].value;
            }
        }
        if (!others.isEmpty())
            terms << column + QStringLiteral(" NOT IN (") + others.join(QStringLiteral(", ")) + QLatin1Char(')');
        conditions.append(SqlQuery(terms.isEmpty() ? QStringLiteral("1") : terms.join(QStringLiteral(" AND ")), values));
    }
    addApartBefore(run.size());
    return conditions;
}

// The rows of one slice read in the walk's order (regions as NOCASE puts them, each
// region's rows together), with the region and the later order terms as the columns
// from first on: the order that sorts them within each region, as the engine's stable
// sort would. Each region is sorted as the next begins, on the slice's own thread.
class WithinRegionSort {
public:
    WithinRegionSort(int first, const QList<RegionOrderTerm>& terms) : m_first(first), m_terms(terms) {}

    void add(sqlite3_stmt* st)
    {
        const bool null = sqlite3_column_type(st, m_first) == SQLITE_NULL;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, m_first));
        const int bytes = sqlite3_column_bytes(st, m_first);
        if (m_region.empty() || null != m_regionNull || nocaseCompare(text, bytes) != 0) {
            // NULL sorts first.
            if (!m_region.empty() && (null || (!m_regionNull && nocaseCompare(text, bytes) < 0)))
                m_inOrder = false;
            sortRegion();
            m_region.assign(text ? text : "", size_t(bytes));
            m_region.push_back('\0');
            m_regionNull = null;
        }
        for (int t = 0; t < int(m_terms.size()); ++t)
            encodeStored(st, m_first + 1 + t, m_keys.emplace_back());
        ++m_rows;
    }

    // Whether the regions came in the walk's order (else the rows cannot be sorted here).
    bool inOrder() const { return m_inOrder; }

    // Row i of the sorted slice is row order()[i] of the read; once every row is in.
    const std::vector<int>& order()
    {
        sortRegion();
        return m_order;
    }

private:
    // NOCASE: ASCII letters folded, then the shorter first.
    int nocaseCompare(const char* text, int bytes) const
    {
        const int had = int(m_region.size()) - 1;
        const int c = sqlite3_strnicmp(m_region.data(), text ? text : "", std::min(had, bytes));
        return c != 0 ? -c : bytes - had;
    }

    // Sorts the rows of the region read last onto the end of the order.
    void sortRegion()
    {
        const int from = int(m_order.size());
        for (int row = from; row < m_rows; ++row)
            m_order.push_back(row);
        const size_t n = size_t(m_terms.size());
        std::stable_sort(m_order.begin() + from, m_order.end(), [&](int a, int b) {
            for (size_t t = 0; t < n; ++t) {
                const int c = compareStored(m_keys[size_t(a - from) * n + t], m_keys[size_t(b - from) * n + t],
                                            SortTerm::Collation::Binary);
                if (c != 0)
                    return m_terms.at(qsizetype(t)).descending ? c > 0 : c < 0;
            }
            return false;
        });
        m_keys.clear();
    }

    int m_first;
    QList<RegionOrderTerm> m_terms;
    std::string m_region;   // the current region's bytes and a 0, empty before the first row
    bool m_regionNull = false;
    bool m_inOrder = true;
    int m_rows = 0;
    std::vector<int> m_order;          // the sorted rows of the regions before the current one
    std::vector<std::string> m_keys;   // the terms of each row of the current region in turn
};

// The report's statement read as the grouping's walk gives it, with the region and the
// later order terms after the report's own columns.
ReportQuery inWalkOrder(const ReportQuery& q)
{
    ReportQuery walk = q;
    walk.order.clear();
    walk.fields += QStringLiteral(", ") + quoteIdentifier(q.region->summary.view) + QLatin1Char('.')
                 + quoteIdentifier(q.region->summary.region);
    for (const RegionOrderTerm& term : *q.region->laterOrder)
        walk.fields += QStringLiteral(", ") + term.column;
    return walk;
}

} // namespace

std::optional<ColumnValues> readRegionSlices(Database& db, const ReportQuery& q, const RegionSlicing& slicing, int* slicesRead)
{
    if (!q.region || !q.region->inRegionOrder || !sqlite3_get_autocommit(db.handle()) || !QFileInfo(db.path()).isFile()
        || !slicesReadOneState(db))
        return std::nullopt;

    // Held while the slices read: in rollback-journal mode no writer commits meanwhile.
    Transaction read(db);
    std::vector<Region> regions = distinctRegions(db, q.region->summary);
    if (regions.size() < 2)
        return std::nullopt;
    // One region met: a summary of little more than one region, which no cut shortens.
    if (weighRegions(db, q, regions) < 2)
        return std::nullopt;
    double total = 0;
    for (const Region& r : regions)
        total += r.cost;
    const int most = slicing.maxSlices > 0 ? slicing.maxSlices : std::clamp(QThread::idealThreadCount(), 1, kMostSlices);
    const int wanted = std::min(int(total / std::max(1.0, slicing.sliceCost)), most);
    if (wanted < 2)
        return std::nullopt;
    const std::optional<QList<SqlQuery>> conditions = sliceConditions(regions, groupedRegionColumn(q.region->summary), wanted);
    if (!conditions)
        return std::nullopt;
    // Sorted in memory within each region, when the later terms allow: the engine would
    // sort each slice whole.
    const bool sortHere = q.region->laterOrder.has_value();
    const ReportQuery reading = sortHere ? inWalkOrder(q) : q;
    QList<SqlQuery> slices;
    for (const SqlQuery& condition : *conditions)
        slices.append(reading.statement(condition.text, condition.parameters));
    const SqlQuery whole = q.statement();
    const int columns = Statement(db, whole.text, whole.parameters).columnCount();

    std::vector<ColumnValues> parts(size_t(slices.size()), ColumnValues(columns));
    std::vector<WithinRegionSort> sorts;
    if (sortHere)
        sorts.assign(size_t(slices.size()), WithinRegionSort(columns, *q.region->laterOrder));
    try {
        // Copied pages: each slice looks up first sightings all over the table, which mapped
        // would count once per slice in the program's memory (2 GB for the World summary
        // of 10^6 sightings, against 180 MB), and mapped read no faster.
        scanInSlices(
            db.path(), slices,
            [&](int slice, const ScanRow& row) {
                parts[size_t(slice)].appendRow(row.handle());
                if (sortHere)
                    sorts[size_t(slice)].add(row.handle());
            },
            ScanPages::Copied);
        for (ColumnValues& part : parts)
            part.finishReading();
    } catch (const SorviError&) {
        // A slice that could not read (a writer waiting for the file, say): read at once.
        return std::nullopt;
    }
    for (size_t i = 0; i < sorts.size(); ++i) {
        // A walk that gave the regions out of order: read at once.
        if (!sorts[i].inOrder())
            return std::nullopt;
        parts[i].reorder(sorts[i].order());
    }
    ColumnValues values = ColumnValues::joined(std::move(parts), columns);
    read.commit();
    if (slicesRead)
        *slicesRead = int(slices.size());
    return values;
}
