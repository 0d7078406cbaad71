/*
 * Builds a new SQLite database of birds, checklists, countries and subdivisions from CSV and JSON
 * files, in one transaction. buildStarterDatabase creates the tables, adds a RegionData column per
 * checklist and then fills the lists through prepared statements. Birds are loaded before the
 * checklists, because marking a checklist needs the map from scientific name to Bird_ID that
 * loading them returns. The shared checklist table supplies the column names, the file names and
 * the codes that the country list carries. Errors are thrown, and closing the connection then
 * drops the uncommitted work.
 */
#include "starterdb.h"

#include "data/schema.h"

#include "exchange/csvtable.h"
#include "exchange/worldlist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>
#include <algorithm>
#include <sqlite3.h>
#include <stdexcept>

namespace {

// The message is thrown as UTF-8, which is how main() turns it back into a QString.
[[noreturn]] void fail(const QString& what)
{
    throw std::runtime_error(what.toStdString());
}

// A checklist that ships with the starter data: its column, its file in the data folder,
// the ISO 3166-1 country that carries the code, the file's status columns and the statuses
// of birds that a birder can no longer see there. Those stay off the checklist; every
// listed bird keeps its statuses in TaxaStatus.
struct StarterChecklist {
    QString code;
    QString file;
    QString country;
    QStringList statusColumns;
    // Compared with the whole trimmed status text, upper and lower case included, so an entry must
    // be spelled exactly as in the file.
    QStringList goneStatuses;
};

// An entry here is enough to get a column, a marked checklist and a country code. The code is put
// into SQL text as a column name without quotes, so it must be a plain identifier that RegionData
// does not already use.
const QList<StarterChecklist>& starterChecklists()
{
    static const QList<StarterChecklist> lists = {
        {QStringLiteral("NZL"), QStringLiteral("checklist-nzl.csv"), QStringLiteral("NZ"),
         {QStringLiteral("nz_status"), QStringLiteral("conservation_status")},
         {QStringLiteral("Extinct"), QStringLiteral("Introduced, not established")}},
        {QStringLiteral("PER"), QStringLiteral("checklist-per.csv"), QStringLiteral("PE"),
         {QStringLiteral("status")},
         {QStringLiteral("No confirmado")}},
    };
    return lists;
}

// ISO 3166-1 short names that birders do not use in a pick list (inverted, formal or
// bracketed forms), by alpha-2 code. Sightings in the USA/Canada region name the country
// exactly "USA" or "Canada".
const QHash<QString, QString>& countryRenames()
{
    // A country that is not listed keeps its ISO name. The result goes into both Countries and
    // IsoRegions, so the two tables agree on names.
    static const QHash<QString, QString> renames = {
        {QStringLiteral("BN"), QStringLiteral("Brunei")},
        {QStringLiteral("BO"), QStringLiteral("Bolivia")},
        {QStringLiteral("CA"), QStringLiteral("Canada")},
        {QStringLiteral("CD"), QStringLiteral("DR Congo")},
        {QStringLiteral("FK"), QStringLiteral("Falkland Islands")},
        {QStringLiteral("FM"), QStringLiteral("Micronesia")},
        {QStringLiteral("IR"), QStringLiteral("Iran")},
        {QStringLiteral("KP"), QStringLiteral("North Korea")},
        {QStringLiteral("KR"), QStringLiteral("South Korea")},
        {QStringLiteral("LA"), QStringLiteral("Laos")},
        {QStringLiteral("MD"), QStringLiteral("Moldova")},
        {QStringLiteral("MF"), QStringLiteral("Saint Martin")},
        {QStringLiteral("PS"), QStringLiteral("Palestine")},
        {QStringLiteral("RU"), QStringLiteral("Russia")},
        {QStringLiteral("SX"), QStringLiteral("Sint Maarten")},
        {QStringLiteral("SY"), QStringLiteral("Syria")},
        {QStringLiteral("TW"), QStringLiteral("Taiwan")},
        {QStringLiteral("TZ"), QStringLiteral("Tanzania")},
        {QStringLiteral("US"), QStringLiteral("USA")},
        {QStringLiteral("VA"), QStringLiteral("Vatican City")},
        {QStringLiteral("VE"), QStringLiteral("Venezuela")},
        {QStringLiteral("VG"), QStringLiteral("British Virgin Islands")},
        {QStringLiteral("VI"), QStringLiteral("US Virgin Islands")},
        {QStringLiteral("VN"), QStringLiteral("Vietnam")},
    };
    return renames;
}

// The open file being built; every write runs in one transaction.
class Connection {
public:
    explicit Connection(const QString& path)
    {
        const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            // SQLite can hand back a handle even when opening fails; it holds the error text and
            // still has to be closed. The text is copied before the close, and the close happens
            // here because the destructor does not run for a constructor that throws.
            const QString text = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
            sqlite3_close(m_db);
            m_db = nullptr;
            fail(QStringLiteral("cannot create %1: %2").arg(path, text));
        }
    }
    // Closing while a transaction is open rolls it back. Statements must be finalized before this,
    // which holds here because each Insert is a local of a helper that ends before the connection
    // does.
    ~Connection() { sqlite3_close(m_db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The text may hold several statements, as the schema script does. SQLite allocates the error
    // message, so it is copied, then freed, before the exception leaves.
    void exec(const QString& sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            const QString text = QString::fromUtf8(error);
            sqlite3_free(error);
            fail(QStringLiteral("SQLite: %1").arg(text));
        }
    }
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// One prepared insert, run once per row with its values bound in order.
class Insert {
public:
    // Keeps a reference to the connection and so must not outlive it. When preparing fails, SQLite
    // leaves the statement null, so throwing here leaves nothing to finalize. The SQL may also be
    // an UPDATE, as in markChecklist.
    Insert(Connection& db, const QString& sql) : m_db(db)
    {
        if (sqlite3_prepare_v2(db.handle(), sql.toUtf8().constData(), -1, &m_stmt, nullptr) != SQLITE_OK)
            fail(QStringLiteral("SQLite: %1").arg(QString::fromUtf8(sqlite3_errmsg(db.handle()))));
    }
    ~Insert() { sqlite3_finalize(m_stmt); }
    Insert(const Insert&) = delete;
    Insert& operator=(const Insert&) = delete;

    void run(const QVariantList& values)
    {
        // A statement that has run must be reset before values can be bound again. The reset keeps
        // the old bindings, so they are cleared as well; otherwise a shorter row would repeat
        // values from the row before.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        for (int i = 0; i < values.size(); ++i) {
            const QVariant& v = values.at(i);
            // An invalid QVariant becomes NULL, while an empty string is valid and is stored as
            // empty text. SQLite counts parameters from 1, hence i + 1.
            if (!v.isValid()) {
                sqlite3_bind_null(m_stmt, i + 1);
            } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
                // Just int and long long are bound as numbers. Other types end up as text: a bool
                // would be stored as "true", so callers pass 1 or 0 instead.
                sqlite3_bind_int64(m_stmt, i + 1, v.toLongLong());
            } else {
                const QByteArray text = v.toString().toUtf8();
                // The byte array dies at the end of this block, before the statement runs, so
                // SQLITE_TRANSIENT makes SQLite take its own copy. The length is in bytes, not
                // characters.
                sqlite3_bind_text(m_stmt, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
        }
        // These statements return no rows, so SQLITE_DONE is the one result that means success.
        if (sqlite3_step(m_stmt) != SQLITE_DONE)
            fail(QStringLiteral("SQLite: %1").arg(QString::fromUtf8(sqlite3_errmsg(m_db.handle()))));
    }

private:
    Connection& m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

QJsonArray readIsoList(const QString& path, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1: %2 (Debian package iso-codes)").arg(path, file.errorString()));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (doc.isNull())
        fail(QStringLiteral("%1: %2").arg(path, error.errorString()));
    // A document that is not an object, a missing key and a value of another type all turn into an
    // empty array here. The check below therefore catches them together with a list that really is
    // empty.
    const QJsonArray list = doc.object().value(key).toArray();
    if (list.isEmpty())
        fail(QStringLiteral("%1 has no \"%2\" list").arg(path, key));
    return list;
}

bool lessNoCase(const QString& a, const QString& b)
{
    // The order follows character codes, not a language's alphabet, so "Åland Islands" sorts after
    // "Zimbabwe".
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

// A missing fact is NULL, not an empty text, so that no import matches on it.
QVariant textOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// Bird rows in checklist order, each with its Taxa row; returns scientific name -> Bird_ID
// and the row count.
QHash<QString, int> insertBirds(Connection& db, const QString& aviListPath, int& count)
{
    const QList<WorldListEntry> entries = readWorldList(aviListPath);
    // 32767 is the largest signed 16-bit number. Keys start at 1, so 32767 species still fit and
    // 32768 are refused, before a single row is written.
    if (entries.size() > 32767)
        fail(QStringLiteral("%1: %2 species do not fit 16-bit bird keys").arg(aviListPath).arg(entries.size()));

    Insert bird(db, QStringLiteral(
        "INSERT INTO RegionData (Bird_ID, Name, SortOrder, Mark) VALUES (?1, ?2, ?3, '')"));
    Insert taxon(db, QStringLiteral(
        "INSERT INTO Taxa (Bird_ID, ScientificName, ClementsName, SpeciesCode, TaxonOrder, Family, "
        "FamilyEnglish, AvibaseID, Extinct) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"));
    QHash<QString, int> byScientificName;
    int birdId = 0;
    for (const WorldListEntry& e : entries) {
        // Keys run from 1 without gaps in the order of the file, so the last key is also the row
        // count. A list in another order gives the same birds other keys.
        ++birdId;
        bird.run({birdId, e.englishName, e.sequence});
        taxon.run({birdId, e.scientificName, textOrNull(e.clementsName), textOrNull(e.speciesCode),
                   textOrNull(e.taxonOrder), textOrNull(e.family), textOrNull(e.familyEnglish),
                   textOrNull(e.avibaseId), e.extinct ? 1 : 0});
        // The key is the name exactly as the list spells it. If a name came twice, the map would
        // keep the later bird.
        byScientificName.insert(e.scientificName, birdId);
    }
    count = birdId;
    return byScientificName;
}

// Writes "T" into the checklist's column for every bird of the file that can still be seen
// there, and each listed bird's statuses ("; " between the status columns' texts) into
// TaxaStatus. Returns how many birds were put on the checklist and how many were left off.
QPair<int, int> markChecklist(Connection& db, const StarterChecklist& list, const QString& path,
                              const QHash<QString, int>& birds)
{
    const CsvTable table = CsvTable::read(path);
    const int sciCol = table.requireColumn(QStringLiteral("scientific_name"));
    QList<int> statusCols;
    for (const QString& name : list.statusColumns)
        statusCols.append(table.requireColumn(name));
    // The code is one of starterChecklists(), never data, so it may name the column.
    Insert mark(db, QStringLiteral("UPDATE RegionData SET %1 = 'T' WHERE Bird_ID = ?1").arg(list.code));
    Insert status(db, QStringLiteral(
        "INSERT INTO TaxaStatus (Bird_ID, RegionCode, Status) VALUES (?1, ?2, ?3)"));
    // Holds the birds already handled, so a second row for the same bird can neither add another
    // status row nor be counted twice.
    QSet<int> seen;
    int marked = 0;
    for (const QStringList& row : table.rows()) {
        // The lookup is exact apart from spaces at the ends. A name the bird list does not know is
        // passed over without a note and is in neither of the returned counts.
        const auto it = birds.constFind(CsvTable::field(row, sciCol).trimmed());
        if (it == birds.constEnd() || seen.contains(it.value()))
            continue;
        seen.insert(it.value());
        QStringList statuses;
        for (int col : statusCols) {
            const QString text = CsvTable::field(row, col).trimmed();
            // Empty texts and repeats are dropped: columns with "A" and "B" give "A; B", while "A"
            // and "A" give just "A". A bird with no status at all gets no TaxaStatus row.
            if (!text.isEmpty() && !statuses.contains(text))
                statuses.append(text);
        }
        if (!statuses.isEmpty())
            status.run({it.value(), list.code, statuses.join(QStringLiteral("; "))});
        // The separate texts are tested, not the joined one, since "A; Extinct" would not equal
        // "Extinct". One such status in any column is enough to keep the bird off.
        const bool gone = std::any_of(statuses.cbegin(), statuses.cend(),
                                      [&](const QString& s) { return list.goneStatuses.contains(s); });
        if (!gone) {
            mark.run({it.value()});
            ++marked;
        }
    }
    // The birds left off are those found but not marked: 10 listed birds of which 3 are gone
    // return 7 and 3.
    return {marked, int(seen.size()) - marked};
}

// The Countries list and the country rows of IsoRegions, both by the birders' names.
int insertCountries(Connection& db, const QString& isoDir)
{
    const QJsonArray list = readIsoList(isoDir + QStringLiteral("/iso_3166-1.json"),
                                        QStringLiteral("3166-1"));
    QHash<QString, QString> codeOf;   // alpha_2 -> checklist code
    for (const StarterChecklist& c : starterChecklists())
        codeOf.insert(c.country, c.code);

    Insert region(db, QStringLiteral("INSERT INTO IsoRegions (Code, Name, Kind) VALUES (?1, ?2, 'country')"));
    QList<QPair<QString, QString>> rows;   // name, code
    for (const QJsonValue& v : list) {
        const QJsonObject o = v.toObject();
        const QString alpha2 = o.value(QStringLiteral("alpha_2")).toString();
        const QString name = countryRenames().value(alpha2, o.value(QStringLiteral("name")).toString());
        // The check looks at the name after renaming. One incomplete entry stops the build, so no
        // country can drop out of the list unnoticed.
        if (alpha2.isEmpty() || name.isEmpty())
            fail(QStringLiteral("iso_3166-1.json: a country without code or name"));
        region.run({alpha2, name});
        // A country with a checklist carries that checklist's code, so NZ gets NZL and PE gets
        // PER; the others get XXX.
        rows.append({name, codeOf.value(alpha2, QStringLiteral("XXX"))});
    }
    // This joint region is added to Countries but not to IsoRegions, so the returned count is one
    // higher than the number of countries in the json file.
    rows.append({QStringLiteral("US/Canada"), QStringLiteral("NAM")});
    // Sorting comes after the joint region is added, so that it takes its place in the alphabet.
    // IsoRegions was filled in the loop and keeps the file's order.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return lessNoCase(a.first, b.first); });

    Insert insert(db, QStringLiteral("INSERT INTO Countries (Country, countryID) VALUES (?1, ?2)"));
    for (const auto& [name, code] : rows)
        insert.run({name, code});
    return int(rows.size());
}

// The States list (US states and Canadian provinces) and every country's subdivisions in
// IsoRegions, under their ISO names. Returns the States count; regions gets the other.
int insertStates(Connection& db, const QString& isoDir, int& regions)
{
    const QJsonArray list = readIsoList(isoDir + QStringLiteral("/iso_3166-2.json"),
                                        QStringLiteral("3166-2"));
    // US outlying areas are countries of their own in 3166-1, so they are left out.
    const QStringList kinds = {QStringLiteral("US/State"), QStringLiteral("US/District"),
                               QStringLiteral("CA/Province"), QStringLiteral("CA/Territory")};
    Insert region(db, QStringLiteral("INSERT INTO IsoRegions (Code, Name, Kind) VALUES (?1, ?2, 'subdivision')"));
    QStringList names;
    for (const QJsonValue& v : list) {
        const QJsonObject o = v.toObject();
        const QString code = o.value(QStringLiteral("code")).toString();
        const QString name = o.value(QStringLiteral("name")).toString();
        if (code.isEmpty() || name.isEmpty())
            fail(QStringLiteral("iso_3166-2.json: a subdivision without code or name"));
        region.run({code, name});
        // The part of the code before the hyphen and the type form the key: "US-TX" of type
        // "State" gives "US/State" and is taken. The country is needed because other countries
        // also have states and provinces.
        if (kinds.contains(code.section(u'-', 0, 0) + u'/' + o.value(QStringLiteral("type")).toString()))
            names.append(name);
    }
    // Counts each subdivision in the file, including those that also go into States.
    regions = int(list.size());
    std::sort(names.begin(), names.end(), lessNoCase);

    // All rows get the same StateCode, XX; the ISO code of a state is kept in IsoRegions alone.
    Insert insert(db, QStringLiteral("INSERT INTO States (StateName, StateCode) VALUES (?1, 'XX')"));
    for (const QString& name : names)
        insert.run({name});
    return int(names.size());
}

} // namespace

StarterSummary buildStarterDatabase(const QString& path, const StarterSources& sources)
{
    // The connection would open an existing file without complaint and write into it, so an
    // existing path is refused first.
    if (QFileInfo::exists(path))
        fail(QStringLiteral("%1 exists already").arg(path));

    StarterSummary summary;
    Connection db(path);
    // SQLite also undoes table creation on a rollback, so the schema can be part of the
    // transaction. A failure leaves no tables behind, but the file itself remains and the caller
    // has to delete it.
    db.exec(QStringLiteral("BEGIN"));
    db.exec(QString::fromUtf8(Schema::creationScript()));
    // The columns must exist before markChecklist prepares its UPDATE. They are added even when no
    // checklist file is found, and birds that are not marked keep the empty default.
    for (const StarterChecklist& c : starterChecklists())
        db.exec(QStringLiteral("ALTER TABLE RegionData ADD COLUMN %1 TEXT COLLATE NOCASE DEFAULT ''").arg(c.code));

    const QDir starter(sources.starterDir);
    const QString aviList = starter.filePath(QStringLiteral("avilist-v2025.csv"));
    // A missing bird list is just noted, and the countries and states are still written. The
    // checklists are skipped with it, as there would be no birds to mark. Missing ISO files, in
    // contrast, end the build.
    if (sources.starterDir.isEmpty() || !QFileInfo::exists(aviList)) {
        const QString where = sources.starterDir.isEmpty()
                                  ? QStringLiteral("no starter folder given")
                                  : QStringLiteral("%1 not found").arg(QDir::toNativeSeparators(aviList));
        summary.notes.append(where + QStringLiteral(": the database has an empty bird list"));
    } else {
        const QHash<QString, int> birds = insertBirds(db, aviList, summary.birds);
        for (const StarterChecklist& c : starterChecklists()) {
            const QString file = starter.filePath(c.file);
            if (!QFileInfo::exists(file)) {
                summary.notes.append(QStringLiteral("no %1: checklist %2 is empty")
                                         .arg(QDir::toNativeSeparators(file), c.code));
                // A skipped checklist gets a note but no entry in summary.checklists, so the
                // summary does not report it as having 0 birds.
                continue;
            }
            const auto [marked, leftOff] = markChecklist(db, c, file, birds);
            summary.checklists.append({c.code, marked});
            // The join puts the quotes between the statuses and the pattern adds the outer ones,
            // giving "Extinct" or "Introduced, not established" for NZL. The note is written even
            // when no bird was left off.
            summary.notes.append(QStringLiteral("%1 listed birds left off %2 as \"%3\"")
                                     .arg(leftOff).arg(c.code, c.goneStatuses.join(QStringLiteral("\" or \""))));
        }
    }
    summary.countries = insertCountries(db, sources.isoCodesDir);
    summary.states = insertStates(db, sources.isoCodesDir, summary.subdivisions);
    // The statements prepared by the helpers are finalized by now. The connection closes on
    // return, so the caller gets a complete, closed file that it can rename.
    db.exec(QStringLiteral("COMMIT"));
    return summary;
}
