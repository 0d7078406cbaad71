/*
 * Builds a database of count random sightings on top of the starter data. The starter file is made
 * first, then reopened through SQLite directly; region names are read from it, counties and sites
 * are added, part of the birds get a checklist mark, and the sightings go in last, drawing on all
 * of these. One random generator feeds each step in turn, so adding or moving a draw changes the
 * data after it. Errors are thrown as std::runtime_error.
 */
#include "generator.h"

#include "starterdb.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <random>
#include <sqlite3.h>
#include <stdexcept>
#include <vector>

namespace {

// The country total includes USA and Canada, which are drawn separately, leaving 198 others. The
// checklist takes every second bird of the pool, so twice kNamChecklist must not exceed kBirdPool.
constexpr int kBirdPool = 4000;
constexpr int kCountries = 200;
constexpr int kStates = 60;
constexpr int kCounties = 300;
constexpr int kSites = 400;
constexpr int kNamChecklist = 1000;

// SQLITE_ROW and SQLITE_DONE are the normal results of a step. The message belongs to the
// connection's latest call, so check must come right after the call it judges.
void check(sqlite3* db, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string("SQLite: ") + sqlite3_errmsg(db));
}

void exec(sqlite3* db, const char* sql)
{
    check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
}

// Returns the first column as text. Each value is copied at once, because SQLite's pointer holds
// only until the next step; the query must not yield NULL.
std::vector<std::string> column(sqlite3* db, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    check(db, sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr));
    std::vector<std::string> out;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return out;
}

// Rank k (0-based) is drawn with weight 1 / (k + offset): a long tail of rare ones.
std::discrete_distribution<int> skewed(int n, double offset)
{
    // With offset 20, rank 0 weighs 1/20 and rank 20 weighs 1/40, so the first is drawn twice as
    // often. A larger offset flattens the curve; it must be above 0, or rank 0 would divide by
    // zero.
    std::vector<double> w(n);
    for (int k = 0; k < n; ++k)
        w[k] = 1.0 / (k + offset);
    return std::discrete_distribution<int>(w.begin(), w.end());
}

// One prepared statement run many times, which saves parsing the SQL for each row; it serves an
// UPDATE as well. Parameters count from 1. It must be destroyed before the connection closes.
class Insert {
public:
    Insert(sqlite3* db, const char* sql) : m_db(db) { check(db, sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr)); }
    ~Insert() { sqlite3_finalize(m_stmt); }
    // SQLITE_STATIC makes SQLite keep the pointer instead of a copy, so the string must stay alive
    // and unchanged until run() has stepped. Passing a temporary would break this.
    void text(int i, const std::string& s) { sqlite3_bind_text(m_stmt, i, s.data(), int(s.size()), SQLITE_STATIC); }
    void integer(int i, long long v) { sqlite3_bind_int64(m_stmt, i, v); }
    void run()
    {
        check(m_db, sqlite3_step(m_stmt));
        // Reset readies the statement for the next row but keeps its bindings, so a parameter not
        // set again repeats its old value.
        sqlite3_reset(m_stmt);
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

} // namespace

GeneratedDatabase generateDatabase(const QString& path, int count, const QString& starterDir)
{
    QElapsedTimer timer;
    timer.start();
    StarterSources sources;
    sources.starterDir = starterDir;
    sources.isoCodesDir = QStringLiteral("/usr/share/iso-codes/json");
    const StarterSummary summary = buildStarterDatabase(path, sources);
    if (summary.birds < kBirdPool)
        throw std::runtime_error("the benchmark needs the starter bird list (--starter)");

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // A failed open can still leave a handle to release, and the guard below takes over only
        // after success.
        sqlite3_close(db);
        throw std::runtime_error("cannot open the generated database");
    }
    // Declared ahead of the Insert objects, so they finalize their statements before it closes the
    // connection, also when an error is thrown; sqlite3_close refuses while statements remain.
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> guard(db, &sqlite3_close);
    // Seeded from count, so the same size starts from the same random sequence on each run.
    std::mt19937_64 rng(20261221u + unsigned(count));

    // The regions: real country and state names, made-up counties and sites.
    std::vector<std::string> countries = column(db,
        "SELECT Country FROM Countries WHERE Country NOT IN ('US/Canada', 'USA', 'Canada') ORDER BY Country_ID");
    std::shuffle(countries.begin(), countries.end(), rng);
    countries.resize(kCountries - 2);
    // Peru and New Zealand carry checklists; keep them among the often visited.
    for (const char* name : {"Peru", "New Zealand"}) {
        // The name goes to the front even if the cut above dropped it. New Zealand ends at rank 0
        // and Peru at rank 1, the two most often drawn.
        auto it = std::find(countries.begin(), countries.end(), name);
        if (it != countries.end())
            countries.erase(it);
        countries.insert(countries.begin(), name);
    }
    // Putting back a name that had been cut makes the list longer than 198, so it is trimmed again
    // to match countryRank.
    countries.resize(kCountries - 2);
    std::vector<std::string> states = column(db, "SELECT StateName FROM States ORDER BY State_ID");
    std::shuffle(states.begin(), states.end(), rng);
    // The minimum matters: resizing a shorter list up to kStates would add empty names.
    states.resize(std::min<size_t>(states.size(), kStates));

    // A new file nobody else reads: no journal, no sync, a large cache. The indexes grow
    // row by row as in a list kept over years, so pages lie as they would there.
    exec(db, "PRAGMA journal_mode = OFF");
    exec(db, "PRAGMA synchronous = OFF");
    // A negative size is in KiB, so this is 256 MiB.
    exec(db, "PRAGMA cache_size = -262144");
    exec(db, "BEGIN");
    std::vector<std::string> counties, sites;
    {
        Insert county(db, "INSERT INTO Counties (County, countyID) VALUES (?1, 'XXX')");
        for (int i = 1; i <= kCounties; ++i) {
            counties.push_back("County " + std::to_string(i));
            county.text(1, counties.back());
            county.run();
        }
        Insert site(db, "INSERT INTO Sites (Site) VALUES (?1)");
        for (int i = 1; i <= kSites; ++i) {
            sites.push_back("Site " + std::to_string(i));
            site.text(1, sites.back());
            site.run();
        }
    }

    // Birds: a pool of a few thousand in random taxonomic places, drawn by popularity.
    std::vector<int> pool(summary.birds);
    // Bird_IDs are taken to run from 1 without gaps. After the shuffle, a bird's position in the
    // pool is its popularity rank.
    for (int i = 0; i < summary.birds; ++i)
        pool[i] = i + 1;
    std::shuffle(pool.begin(), pool.end(), rng);
    pool.resize(kBirdPool);
    {
        Insert nam(db, "UPDATE RegionData SET NAM = 'T' WHERE Bird_ID = ?1");
        for (int i = 0; i < kNamChecklist; ++i) {
            nam.integer(1, pool[i * 2]);   // every other common bird, out to the rare ones
            nam.run();
        }
    }

    // Days over 40 years, most entered in order, a fifth entered later out of order.
    const QDate first(1985, 1, 1);
    // daysTo leaves out one end, so 1 is added: 14609 becomes 14610 days.
    const int days = int(first.daysTo(QDate(2024, 12, 31))) + 1;
    std::uniform_int_distribution<int> anyDay(0, days - 1);
    std::vector<int> day(count);
    for (int& d : day)
        d = anyDay(rng);
    std::sort(day.begin(), day.end());
    // Needs count to be at least 1, or the range would be empty.
    std::uniform_int_distribution<int> anyIndex(0, count - 1);
    // Each swap moves at most two entries: for 1000000 rows, 100000 swaps displace up to 200000.
    for (int i = 0; i < count / 10; ++i)
        std::swap(day[anyIndex(rng)], day[anyIndex(rng)]);
    // Each date is formatted once here rather than once per sighting, and the strings stay in
    // place for binding.
    std::vector<std::string> dayText(days);
    for (int d = 0; d < days; ++d)
        dayText[d] = first.addDays(d).toString(Qt::ISODate).toStdString();

    auto birdRank = skewed(kBirdPool, 20.0);
    auto countryRank = skewed(kCountries - 2, 3.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> anyState(0, int(states.size()) - 1);
    auto countyRank = skewed(kCounties, 5.0);
    auto siteRank = skewed(kSites, 5.0);
    // Three of the seven entries are blank, so about 43% of sightings carry no type. The range of
    // anyType must match this array.
    const std::string types[] = {"", "", "", "Adult", "Male", "Female", "Immature"};
    std::uniform_int_distribution<int> anyType(0, 6);
    const std::string empty;

    // Indexed by Bird_ID, which starts at 1, hence the extra element.
    std::vector<char> seen(summary.birds + 1, 0);
    int distinct = 0;
    Insert sighting(db,
        "INSERT INTO Sightings (Bird_ID, Date, Type, Site, District, State, Country, Note, Mark) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, '')");
    std::string note;
    for (int i = 0; i < count; ++i) {
        const int bird = pool[birdRank(rng)];
        distinct += seen[bird] ? 0 : 1;
        seen[bird] = 1;
        const double where = unit(rng);
        const std::string* country;
        const std::string* state = &empty;
        const std::string* county = &empty;
        static const std::string usa = "USA", canada = "Canada";
        // 42% go to USA, 10% to Canada and 48% elsewhere: 0.45 gives Canada. Both draw from the
        // same state list, and 70% of them get a county; other countries leave state and county
        // blank.
        if (where < 0.52) {
            country = where < 0.42 ? &usa : &canada;
            state = &states[anyState(rng)];
            if (unit(rng) < 0.7)
                county = &counties[countyRank(rng)];
        } else {
            country = &countries[countryRank(rng)];
        }
        // A fifth of the rows get one of 97 texts, "seen 0" to "seen 96". The variable lives
        // outside the loop body, so the bound pointer holds through run().
        note = unit(rng) < 0.2 ? "seen " + std::to_string(i % 97) : std::string();
        sighting.integer(1, bird);
        sighting.text(2, dayText[day[i]]);
        sighting.text(3, types[anyType(rng)]);
        sighting.text(4, sites[siteRank(rng)]);
        sighting.text(5, *county);
        sighting.text(6, *state);
        sighting.text(7, *country);
        sighting.text(8, note);
        sighting.run();
    }
    exec(db, "COMMIT");
    // Has to follow the commit, as the journal mode cannot change while a transaction is open.
    exec(db, "PRAGMA journal_mode = DELETE");

    GeneratedDatabase out;
    out.path = path;
    out.sightings = count;
    out.distinctBirds = distinct;
    // Includes building the starter database, as the timer began before it.
    out.seconds = timer.nsecsElapsed() / 1e9;
    return out;
}
