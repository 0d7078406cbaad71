/*
 * Turns the rows of a parsed eBird file into sightings, and can take the newest import away again.
 * planEbirdImport() decides what becomes of each row and collects the list names the database
 * lacks; its only change to the database is the schema upgrade an older one needs.
 * runEbirdImport() then writes that plan inside one transaction, reading the texts through row
 * indexes into the file the plan carries. Two records make an import reversible: its range of
 * Observation_IDs in EbirdImports, and the rowids of its new list entries in EbirdAddedEntries.
 * undoLastEbirdImport() works from these alone, so whatever an import adds must be reachable
 * through one of them.
 */
#include "ebirdimport.h"

#include "backup.h"
#include "exchangeerror.h"

#include "data/database.h"
#include "data/schema.h"
#include "data/statement.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QStringEncoder>
#include <string>
#include <sqlite3.h>

namespace {

// Appends text case-folded; ASCII, which nearly every name and code is, by hand, as the
// general folding costs more than the rest of the plan.
void appendFolded(QString& out, const QString& text)
{
    const qsizetype start = out.size();
    // ASCII folding keeps the length, so one unit of room for each unit of text is enough. The
    // write pointer is taken after the resize, which may move the data.
    out.resize(start + text.size());
    QChar* to = out.data() + start;
    for (const QChar c : text) {
        // The first character outside ASCII drops what was written so far and folds the whole text
        // the general way. Cutting back to start keeps what out held before the call, such as the
        // checklist half of a key.
        if (c.unicode() >= 0x80) {
            out.truncate(start);
            out += text.toCaseFolded();
            return;
        }
        *to++ = c >= u'A' && c <= u'Z' ? QChar(c.unicode() + (u'a' - u'A')) : c;
    }
}

QString fold(const QString& text)
{
    QString out;
    appendFolded(out, text);
    return out;
}

// How EbirdObservations knows an observation: its checklist and name, folded, joined by U+001F.
QString observationKey(const EbirdRow& row)
{
    const QString& checklist = row.value(EbirdField::SubmissionId);
    const QString& name = row.value(EbirdField::ScientificName);
    QString key;
    key.reserve(checklist.size() + 1 + name.size());
    appendFolded(key, checklist);
    // The separator keeps the halves apart: without it "S1" with "2x" and "S12" with "x" would
    // give the same key. A row of checklist "S12" and "Turdus merula" becomes "s12", U+001F,
    // "turdus merula".
    key += QChar(0x1f);
    appendFolded(key, name);
    return key;
}

// A name-to-Bird_ID index of one column; of birds with one name the lowest Bird_ID wins.
QHash<QString, int> birdIndex(Database& db, const QString& sql)
{
    QHash<QString, int> index;
    Statement read(db, sql);
    // The rule of the lowest Bird_ID rests on the caller's ORDER BY Bird_ID DESC, because insert()
    // replaces an earlier value. If birds 40 and 7 share a name, 40 is read first and 7 then takes
    // its place.
    while (read.next()) {
        // Birds without a name in this column stay out, or a row with an empty common name would
        // match one of them.
        const QString name = read.value(1).toString();
        if (!name.isEmpty())
            index.insert(fold(name), read.value(0).toInt());
    }
    return index;
}

// Finds the Bird_ID for a species as eBird names it. The indexes are read once when the matcher is
// made, so match() runs no SQL, and changes to the tables after that are not seen.
class BirdMatcher {
public:
    explicit BirdMatcher(Database& db)
    {
        // Without a Taxa table the first two indexes stay empty, and only the names in RegionData
        // can match.
        if (db.hasTable(QStringLiteral("Taxa"))) {
            m_scientific = birdIndex(db, QStringLiteral("SELECT Bird_ID, ScientificName FROM Taxa ORDER BY Bird_ID DESC"));
            m_clements = birdIndex(db, QStringLiteral("SELECT Bird_ID, ClementsName FROM Taxa ORDER BY Bird_ID DESC"));
        }
        m_names = birdIndex(db, QStringLiteral("SELECT Bird_ID, Name FROM RegionData ORDER BY Bird_ID DESC"));
    }

    // The scientific name decides if it is known; common names are tried only after it fails.
    // Returns nullopt when no index has the species, and the plan then reports the row as
    // unmatched.
    std::optional<int> match(const QString& species, const QString& commonName) const
    {
        if (auto it = m_scientific.constFind(fold(species)); it != m_scientific.cend())
            return *it;
        // The index is the outer loop, so a Clements name without its form still wins over a full
        // match in RegionData.
        for (const QHash<QString, int>* index : {&m_clements, &m_names}) {
            for (const QString& name : {commonName, withoutForm(commonName)}) {
                if (auto it = index->constFind(fold(name)); it != index->cend())
                    return *it;
            }
        }
        return std::nullopt;
    }

private:
    QHash<QString, int> m_scientific, m_clements, m_names;
};

// One pick list: its names as stored, and the new ones the plan adds.
class ListNames {
public:
    // added is kept as a reference, so the plan's list it belongs to must outlive this object and
    // stay where it is. Stored names that differ only in case share one key, and the one read last
    // gives the spelling.
    ListNames(Database& db, const QString& sql, QStringList& added) : m_added(added)
    {
        Statement read(db, sql);
        while (read.next()) {
            const QString name = read.value(0).toString();
            m_names.insert(fold(name), name);
        }
    }
    // The list's own spelling of name; a name it lacks is added.
    QString resolve(const QString& name)
    {
        // An empty value means the row names no place; it passes through and never becomes a list
        // entry.
        if (name.isEmpty())
            return name;
        // Looked up by the exact spelling, which saves folding a name that comes back on thousands
        // of rows.
        if (auto seen = m_resolved.constFind(name); seen != m_resolved.cend())
            return *seen;
        const QString key = fold(name);
        auto it = m_names.constFind(key);
        // A new name goes into m_names as well, so another spelling of it later in the file finds
        // it. If "Mill Pond" comes first and "MILL POND" later, one entry is added and both rows
        // get "Mill Pond".
        if (it == m_names.cend()) {
            it = m_names.insert(key, name);
            m_added.append(name);
        }
        m_resolved.insert(name, *it);
        return *it;
    }

private:
    QHash<QString, QString> m_names;
    QHash<QString, QString> m_resolved;   // the file's spellings met so far
    QStringList& m_added;
};

// Turns region codes into names from IsoRegions. A code without a name there stands in for its own
// name and is noted in the plan's unnamedCodes, so the user can be told.
class RegionNames {
public:
    RegionNames(Database& db, QStringList& unnamed) : m_unnamed(unnamed)
    {
        Statement read(db, QStringLiteral("SELECT Code, Name FROM IsoRegions"));
        while (read.next())
            m_names.insert(fold(read.value(0).toString()), read.value(1).toString());
    }
    QString name(const QString& code)
    {
        if (code.isEmpty())
            return code;
        if (auto seen = m_resolved.constFind(code); seen != m_resolved.cend())
            return *seen;
        QString name = code;
        if (auto it = m_names.constFind(fold(code)); it != m_names.cend())
            name = *it;
        else if (!m_unnamed.contains(code))
            m_unnamed.append(code);
        // The code that stood in for a name is kept here too, so an unknown code is searched for
        // only once.
        m_resolved.insert(code, name);
        return name;
    }

private:
    QHash<QString, QString> m_names;
    QHash<QString, QString> m_resolved;   // the file's codes met so far
    QStringList& m_unnamed;
};

void ensureCurrentSchema(Database& db)
{
    // Planning and writing both call this before their first query, as both read or fill tables
    // that an older schema may lack. Any other standing is left as it is.
    if (Schema::standing(db) == Schema::Standing::Older)
        Schema::upgrade(db);
}

QString listed(const QString& heading, const QStringList& names)
{
    // An empty list gives no heading at all, so the description shows only the lists that have
    // something to add.
    if (names.isEmpty())
        return {};
    // Caps the names shown, not the count in the heading: 30 new sites give "New sites: 30", 25
    // names and "and 5 more".
    constexpr int shown = 25;
    QString text = QStringLiteral("%1: %2\n").arg(heading).arg(names.size());
    for (int i = 0; i < std::min<int>(shown, int(names.size())); ++i)
        text += QStringLiteral("    %1\n").arg(names[i]);
    if (names.size() > shown)
        text += QStringLiteral("    and %1 more\n").arg(names.size() - shown);
    return text;
}

QString formName(EbirdForm form)
{
    switch (form) {
    case EbirdForm::Download: return QStringLiteral("eBird download");
    case EbirdForm::OlderDownload: return QStringLiteral("eBird download, older form");
    case EbirdForm::RecordFormat: return QStringLiteral("eBird record format");
    }
    return {};
}

// The list rows an import adds: table, name column, code column and placeholder code.
struct ListTable {
    // These names go into the SQL text unquoted, so they must stay plain constants. The table name
    // is also stored in EbirdAddedEntries.ListTable, where undo compares it; changing it here
    // would cut earlier imports off from their entries.
    const char* table;
    const char* nameColumn;
    const char* codeColumn;   // nullptr for sites
    const char* placeholder;
    // The Sightings column that holds the entry by name, not by id. It can differ from the list's
    // own column: a name from Counties.County stands in Sightings.District.
    const char* sightingColumn;
};
const ListTable kSites{"Sites", "Site", nullptr, nullptr, "Site"};
const ListTable kCounties{"Counties", "County", "countyID", "XXX", "District"};
const ListTable kStates{"States", "StateName", "StateCode", "XX", "State"};
const ListTable kCountries{"Countries", "Country", "countryID", "XXX", "Country"};
// Undo walks this array. A list that gets entries on import but is missing here would keep them,
// while the record of who added them is deleted.
const ListTable* const kLists[] = {&kSites, &kCounties, &kStates, &kCountries};

// The values of a row that its checklist has once, and those of the observation itself.
const EbirdField kChecklistFields[] = {
    EbirdField::SubmissionId, EbirdField::StateProvince, EbirdField::County, EbirdField::LocationId,
    EbirdField::Location, EbirdField::Latitude, EbirdField::Longitude, EbirdField::Time, EbirdField::Protocol,
    EbirdField::Duration, EbirdField::AllObsReported, EbirdField::Distance, EbirdField::Area, EbirdField::Observers,
    EbirdField::ChecklistComments,
};
// The order is that of parameters ?5 to ?11 of the EbirdObservations insert, which are bound by
// position. A field added or moved here needs the same change in that statement.
const EbirdField kObservationFields[] = {
    EbirdField::CommonName, EbirdField::ScientificName, EbirdField::TaxonomicOrder, EbirdField::Count,
    EbirdField::BreedingCode, EbirdField::ObservationDetails, EbirdField::MLCatalogNumbers,
};

// Compares all the checklist's values and not just the Submission ID, so rows that share an ID but
// differ in, say, their comments get separate checklist rows. The date is not among them; it is
// stored with each sighting.
bool sameChecklist(const EbirdRow& a, const EbirdRow& b)
{
    for (EbirdField f : kChecklistFields) {
        if (a.value(f) != b.value(f))
            return false;
    }
    return true;
}

QString latin(const char* text)
{
    return QString::fromLatin1(text);
}

int sightingCount(Database& db)
{
    Statement count(db, QStringLiteral("SELECT COUNT(*) FROM Sightings"));
    count.next();
    return count.value(0).toInt();
}

// An import larger than the sightings already there (the first import of a long
// history) builds the indexes of Sightings again once its rows are in, which costs far
// less than keeping six indexes in order row by row. Returns the schema's own statements
// that make them again; inside the import's transaction, a rollback restores them.
QStringList dropSightingIndexes(Database& db)
{
    QStringList names, statements;
    // Indexes that SQLite makes itself for PRIMARY KEY and UNIQUE have no sql and cannot be
    // dropped, so they are left out. NOCASE finds the table however its name was written when
    // created.
    Statement read(db, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' "
                                      "AND tbl_name = 'Sightings' COLLATE NOCASE AND sql IS NOT NULL"));
    while (read.next()) {
        names.append(read.value(0).toString());
        statements.append(read.value(1).toString());
    }
    // The names are collected first and the read ended here, because SQLite refuses to drop an
    // index while a statement is still reading.
    read.reset();
    for (const QString& name : names)
        Statement(db, QStringLiteral("DROP INDEX \"%1\"").arg(QString(name).replace(u'"', QStringLiteral("\"\"")))).run();
    return statements;
}

// The UTF-8 of the texts one row binds, written into one buffer that lives until the
// row's statements have run: a hundred thousand rows of separate conversions would
// allocate millions of times.
class RowTexts {
public:
    // Room for texts of units UTF-16 units in all; earlier bindings end here.
    void start(qsizetype units)
    {
        // One UTF-16 unit takes at most three bytes in UTF-8; a surrogate pair takes four for its
        // two units. A row of 100 units therefore gets 300 bytes, and 10 more for one date.
        const size_t need = size_t(units) * 3 + kDateLength;
        // The buffer may move only here, before the row's first binding. It never shrinks, so
        // after the longest row no more memory is asked for.
        if (m_bytes.size() < need)
            m_bytes.resize(need);
        m_used = 0;
    }
    void bind(Statement& statement, int index, QStringView text)
    {
        char* begin = m_bytes.data() + m_used;
        // appendToBuffer() checks no bounds: the units given to start() must cover every text
        // bound for the row, and a text bound twice counts twice.
        char* end = m_encoder.appendToBuffer(begin, text);
        bindBytes(statement, index, begin, end);
    }
    // yyyy-MM-dd, as isoDate() writes a date of four-digit year.
    void bindDate(Statement& statement, int index, const QDate& date)
    {
        char* begin = m_bytes.data() + m_used;
        const int parts[] = {date.year(), date.month(), date.day()};
        const int widths[] = {4, 2, 2};
        char* at = begin;
        for (int p = 0; p < 3; ++p) {
            if (p > 0)
                *at++ = '-';
            // Writes each part from its last digit to its first, which fills in leading zeros:
            // month 5 with width 2 gives '5' and then '0' before it, so 7 May 2024 becomes
            // 2024-05-07.
            for (int d = widths[p] - 1, v = parts[p]; d >= 0; --d, v /= 10)
                at[d] = char('0' + v % 10);
            at += widths[p];
        }
        bindBytes(statement, index, begin, at);
    }

private:
    static constexpr size_t kDateLength = 10;

    void bindBytes(Statement& statement, int index, char* begin, char* end)
    {
        // SQLITE_STATIC makes SQLite keep the pointer instead of copying, so the bytes must stay
        // put until the statement has run. An empty text has a valid pointer and length 0, and is
        // stored as an empty string, not as NULL.
        sqlite3_bind_text(statement.handle(), index, begin, int(end - begin), SQLITE_STATIC);
        m_used = size_t(end - m_bytes.data());
    }

    std::string m_bytes;
    size_t m_used = 0;
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
};

// A larger page cache while an import writes: the pages it changes stay in memory rather
// than being written out and read back halfway. The connection's own size comes back after.
class ImportCache {
public:
    explicit ImportCache(Database& db) : m_db(db)
    {
        Statement read(db, QStringLiteral("PRAGMA cache_size"));
        read.next();
        // The size may be a positive number of pages or a negative number of KiB. It is kept with
        // its sign, so putting it back works for both.
        m_size = read.value(0).toLongLong();
        Statement(db, QStringLiteral("PRAGMA cache_size = -262144")).run();   // 256 MB
    }
    ~ImportCache()
    {
        // Runs during unwinding too, when an import fails or is cancelled. The plain C call
        // reports an error by its return value, which is ignored, so nothing is thrown from here.
        if (m_db.isOpen())
            sqlite3_exec(m_db.handle(), QByteArray("PRAGMA cache_size = " + QByteArray::number(m_size)).constData(),
                         nullptr, nullptr, nullptr);
    }
    ImportCache(const ImportCache&) = delete;
    ImportCache& operator=(const ImportCache&) = delete;

private:
    Database& m_db;
    qlonglong m_size = 0;
};

qint64 nextObservationId(Database& db)
{
    // MAX over an empty table is NULL, which IFNULL turns into 0, so the first number is 1. With
    // 500 as the highest number the next import starts at 501.
    Statement read(db, QStringLiteral("SELECT IFNULL(MAX(Observation_ID), 0) + 1 FROM EbirdObservations"));
    read.next();
    return read.value(0).toLongLong();
}

// One EbirdChecklists row for each run of planned rows whose checklist values are the
// same (a download lists a checklist's rows together); the checklist of each planned row.
QList<qint64> writeChecklists(Database& db, const ImportPlan& plan, RowTexts& texts)
{
    // The columns follow the order of kChecklistFields, as the loop below binds the fields to ?1
    // to ?15 by position.
    Statement add(db, QStringLiteral(
        "INSERT INTO EbirdChecklists (SubmissionID, StateCode, County, LocationID, Location, Latitude, Longitude, Time, "
        "Protocol, Duration, AllObsReported, Distance, Area, Observers, ChecklistComments) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)"));
    QList<qint64> checklistOf;
    checklistOf.reserve(plan.sightings.size());
    const EbirdRow* before = nullptr;
    qint64 id = 0;
    // Only neighbouring planned rows are compared. Rows the plan left out do not break a run, but
    // a checklist that comes back after another one gets a second row.
    for (const PlannedSighting& s : plan.sightings) {
        const EbirdRow& row = plan.file.rows[s.row];
        if (!before || !sameChecklist(*before, row)) {
            qsizetype units = 0;
            for (EbirdField f : kChecklistFields)
                units += row.value(f).size();
            texts.start(units);
            add.reset();
            int index = 1;
            for (EbirdField f : kChecklistFields)
                texts.bind(add, index++, row.value(f));
            add.run();
            // Must be read straight after the insert, before another insert on this connection
            // changes it.
            id = sqlite3_last_insert_rowid(db.handle());
            before = &row;
        }
        checklistOf.append(id);
    }
    return checklistOf;
}

int addEntries(Database& db, qint64 importId, const ListTable& list, const QStringList& names)
{
    // The file gives no code for a new entry, so lists with a code column get the placeholder. For
    // Counties this gives INSERT INTO Counties (County, countyID) VALUES (?1, 'XXX').
    const QString insert = list.codeColumn
                               ? QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?1, '%4')")
                                     .arg(latin(list.table), latin(list.nameColumn), latin(list.codeColumn), latin(list.placeholder))
                               : QStringLiteral("INSERT INTO %1 (%2) VALUES (?1)").arg(latin(list.table), latin(list.nameColumn));
    Statement add(db, insert);
    Statement remember(db, QStringLiteral("INSERT INTO EbirdAddedEntries (Import_ID, ListTable, Row_ID) VALUES (?1, ?2, ?3)"));
    for (const QString& name : names) {
        add.bind({name});
        add.run();
        // The rowid is taken while binding, before remember.run() inserts a row of its own. Undo
        // finds the entry by this rowid, not by its name.
        remember.bind({importId, latin(list.table), qlonglong(sqlite3_last_insert_rowid(db.handle()))});
        remember.run();
    }
    return int(names.size());
}

} // namespace

int ImportPlan::notSpeciesRows() const
{
    int n = 0;
    for (const auto& [kind, rows] : notSpecies)
        n += rows;
    return n;
}

int ImportPlan::unmatchedRows() const
{
    // Counts rows, not names: one name met three times and another met once give 4.
    int n = 0;
    for (const auto& [name, rows] : unmatched)
        n += rows;
    return n;
}

int ImportPlan::newEntries() const
{
    return int(newSites.size() + newCounties.size() + newStates.size() + newCountries.size());
}

QString ImportPlan::description() const
{
    // The five counts that follow add up to this number of rows, because planning ends each row in
    // exactly one of them.
    QString out = QStringLiteral("%1 (%2): %3 rows\n").arg(file.fileName, formName(file.form)).arg(file.rows.size());
    out += QStringLiteral("New sightings: %1\n").arg(sightings.size());
    out += QStringLiteral("Already imported: %1\n").arg(alreadyImported);
    out += QStringLiteral("Duplicate rows in the file (imported once): %1\n").arg(duplicates);
    out += QStringLiteral("Not a species, not imported: %1\n").arg(notSpeciesRows());
    for (const auto& [kind, rows] : notSpecies)
        out += QStringLiteral("    %1: %2\n").arg(taxonKindName(kind)).arg(rows);
    out += QStringLiteral("Names not matched, not imported: %1\n").arg(unmatchedRows());
    for (const auto& [name, rows] : unmatched)
        out += QStringLiteral("    %1 (%2 %3)\n").arg(name).arg(rows).arg(rows == 1 ? QStringLiteral("row") : QStringLiteral("rows"));
    out += listed(QStringLiteral("New sites"), newSites);
    out += listed(QStringLiteral("New counties/districts"), newCounties);
    out += listed(QStringLiteral("New states/provinces"), newStates);
    out += listed(QStringLiteral("New countries"), newCountries);
    out += listed(QStringLiteral("Region codes without a name (the code is used as the name)"), unnamedCodes);
    return out;
}

ImportPlan planEbirdImport(Database& db, EbirdFile file)
{
    ensureCurrentSchema(db);
    ImportPlan plan;
    plan.file = std::move(file);

    QSet<QString> imported;
    {
        // Folded when written; folded again for keys from before, whose other letters kept their case.
        Statement read(db, QStringLiteral("SELECT ObservationKey FROM EbirdObservations"));
        while (read.next())
            imported.insert(fold(read.value(0).toString()));
    }
    const BirdMatcher birds(db);
    // The objects below write straight into the lists of plan through references, so plan must not
    // be moved or replaced while they are in use.
    RegionNames regions(db, plan.unnamedCodes);
    ListNames sites(db, QStringLiteral("SELECT Site FROM Sites"), plan.newSites);
    ListNames counties(db, QStringLiteral("SELECT County FROM Counties"), plan.newCounties);
    ListNames states(db, QStringLiteral("SELECT StateName FROM States"), plan.newStates);
    ListNames countries(db, QStringLiteral("SELECT Country FROM Countries"), plan.newCountries);

    struct KnownTaxon {
        TaxonKind kind;
        std::optional<int> bird;
    };
    QHash<std::pair<QString, QString>, KnownTaxon> taxa;
    // Keyed by the whole code, so country and state are worked out once for each region in the
    // file.
    QHash<QString, std::pair<QString, QString>> regionsOfCode;   // country and state
    QSet<QString> seen;
    QHash<QString, int> unmatchedAt;
    const QList<EbirdRow>& rows = plan.file.rows;
    seen.reserve(rows.size());
    plan.sightings.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const EbirdRow& row = rows[i];
        const QString key = observationKey(row);
        // The set grows only if the key is new, so comparing its size before and after finds a
        // duplicate with one lookup instead of two.
        const qsizetype distinct = seen.size();
        seen.insert(key);
        // Tested before the stored keys: a row that was imported earlier and stands twice in the
        // file counts once as already imported and once as a duplicate.
        if (seen.size() == distinct) {
            ++plan.duplicates;
            continue;
        }
        if (imported.contains(key)) {
            ++plan.alreadyImported;
            continue;
        }
        const QString& common = row.value(EbirdField::CommonName);
        const QString& scientificName = row.value(EbirdField::ScientificName);
        // A download names the same few thousand taxa again and again.
        const std::pair<QString, QString> taxonKey{scientificName, common};
        auto known = taxa.constFind(taxonKey);
        if (known == taxa.cend()) {
            // The taxon is read and matched only for a pair of names not met before. Birds are
            // looked up only for TaxonKind::Species; other kinds are counted by kind below.
            const TaxonReading taxon = readTaxon(scientificName, common);
            known = taxa.insert(taxonKey, {taxon.kind, taxon.kind == TaxonKind::Species
                                                           ? birds.match(taxon.species, common)
                                                           : std::nullopt});
        }
        if (known->kind != TaxonKind::Species) {
            ++plan.notSpecies[known->kind];
            continue;
        }
        const std::optional<int> bird = known->bird;
        if (!bird) {
            const QString name = common.isEmpty() ? row.value(EbirdField::ScientificName)
                                                  : QStringLiteral("%1 (%2)").arg(common, row.value(EbirdField::ScientificName));
            // unmatchedAt holds the position in plan.unmatched, so repeats raise the count in
            // place and the list keeps the order in which the names were first met.
            const auto at = unmatchedAt.constFind(name);
            if (at == unmatchedAt.cend()) {
                unmatchedAt.insert(name, int(plan.unmatched.size()));
                plan.unmatched.append({name, 1});
            } else {
                ++plan.unmatched[*at].second;
            }
            continue;
        }
        // Places are resolved only once a row is certain to become a sighting, so skipped rows add
        // no sites, counties, states or countries to the lists.
        const QString& code = row.value(EbirdField::StateProvince);
        auto region = regionsOfCode.constFind(code);
        if (region == regionsOfCode.cend()) {
            // The part before the first dash is the country and the whole code is the state:
            // "US-NY" looks up "US" and "US-NY". A code without a dash, such as "IS", gives a
            // country and an empty state.
            const qsizetype dash = code.indexOf(u'-');
            region = regionsOfCode.insert(code, {countries.resolve(regions.name(dash < 0 ? code : code.left(dash))),
                                                 dash < 0 ? QString() : states.resolve(regions.name(code))});
        }
        PlannedSighting s;
        s.row = i;
        s.key = key;
        s.birdId = *bird;
        s.country = region->first;
        s.state = region->second;
        s.district = counties.resolve(row.value(EbirdField::County));
        s.site = sites.resolve(row.value(EbirdField::Location));
        plan.sightings.append(std::move(s));
    }
    return plan;
}

ImportResult runEbirdImport(Database& db, const ImportPlan& plan, const ImportProgress& progress)
{
    // An import of nothing would become the "last import" that Undo takes away instead of
    // the one that brought the records.
    if (plan.sightings.isEmpty() && plan.newEntries() == 0)
        return {};
    ensureCurrentSchema(db);
    ImportResult result;
    // The backup is made before the transaction begins, so it holds the database without any part
    // of this import.
    result.backup = Backups::beforeChange(db, QStringLiteral("import"));
    // Declared before the transaction and so destroyed after it: the cache gets its old size back
    // only when the transaction has ended.
    const ImportCache cache(db);
    Transaction transaction(db);
    const int total = int(plan.sightings.size());
    // Each import's observations are one range of row numbers, given here.
    const qint64 firstObservation = nextObservationId(db);
    // The range includes both ends: 200 sightings starting at 501 give 501 to 700. With no
    // sightings the last number would be one below the first, and BETWEEN would match nothing.
    Statement(db, QStringLiteral("INSERT INTO EbirdImports (FileName, ImportedAt, FirstObservation, LastObservation) "
                                 "VALUES (?1, ?2, ?3, ?4)"),
              {plan.file.fileName, QDateTime::currentDateTime().toString(Qt::ISODate), firstObservation,
               firstObservation + total - 1})
        .run();
    result.importId = sqlite3_last_insert_rowid(db.handle());
    result.entries += addEntries(db, result.importId, kSites, plan.newSites);
    result.entries += addEntries(db, result.importId, kCounties, plan.newCounties);
    result.entries += addEntries(db, result.importId, kStates, plan.newStates);
    result.entries += addEntries(db, result.importId, kCountries, plan.newCountries);

    RowTexts texts;
    const QList<qint64> checklistOf = writeChecklists(db, plan, texts);
    Statement sighting(db, QStringLiteral("INSERT INTO Sightings (Bird_ID, Date, Type, Site, District, State, Country, Note, Mark) "
                                          "VALUES (?1, ?2, '', ?3, ?4, ?5, ?6, ?7, '')"));
    Statement observation(db, QStringLiteral(
        "INSERT INTO EbirdObservations (Observation_ID, ObservationKey, Sighting_ID, Checklist_ID, CommonName, "
        "ScientificName, TaxonomicOrder, Count, BreedingCode, ObservationDetails, MLCatalogNumbers) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)"));
    // Counted before any row of this import is in: 5000 new sightings drop the indexes if 1200 are
    // stored, but not if 20000 are.
    const QStringList indexes = total > sightingCount(db) ? dropSightingIndexes(db) : QStringList();
    for (int i = 0; i < total; ++i) {
        // Asked at the first row and then every 500 rows. A false answer throws before commit(),
        // so a cancelled import keeps none of its rows.
        if (progress && i % 500 == 0 && !progress(i, total))
            throw ImportCancelled();
        const PlannedSighting& s = plan.sightings[i];
        const EbirdRow& row = plan.file.rows[s.row];
        // Has to count every text bound from here to the end of the row. A text added to either
        // statement must be added here as well, or the encoder would write past the buffer.
        qsizetype units = s.site.size() + s.district.size() + s.state.size() + s.country.size() + s.key.size();
        for (EbirdField f : kObservationFields)
            units += row.value(f).size();
        units += row.value(EbirdField::ObservationDetails).size();   // the note too
        texts.start(units);

        sighting.reset();
        sqlite3_bind_int(sighting.handle(), 1, s.birdId);
        texts.bindDate(sighting, 2, row.date);
        texts.bind(sighting, 3, s.site);
        texts.bind(sighting, 4, s.district);
        texts.bind(sighting, 5, s.state);
        texts.bind(sighting, 6, s.country);
        texts.bind(sighting, 7, row.value(EbirdField::ObservationDetails));
        sighting.run();

        observation.reset();
        // Numbered by hand so that the observations fill exactly the range stored in EbirdImports,
        // by which undo finds them.
        sqlite3_bind_int64(observation.handle(), 1, firstObservation + i);
        texts.bind(observation, 2, s.key);
        // Still the rowid of the sighting just written, as the observation has not been inserted
        // yet; this links the two. checklistOf has one entry for each planned sighting, so i
        // serves both lists.
        sqlite3_bind_int64(observation.handle(), 3, sqlite3_last_insert_rowid(db.handle()));
        sqlite3_bind_int64(observation.handle(), 4, checklistOf[i]);
        int index = 5;
        for (EbirdField f : kObservationFields)
            texts.bind(observation, index++, row.value(f));
        observation.run();
    }
    // Made again before the commit, so the sightings and their indexes become visible together or
    // not at all.
    for (const QString& index : indexes)
        Statement(db, index).run();
    // The last chance to cancel: it comes after the indexes are built but before the commit.
    if (progress && !progress(total, total))
        throw ImportCancelled();
    transaction.commit();
    result.sightings = total;
    return result;
}

std::optional<ImportRecord> lastEbirdImport(Database& db)
{
    // A database without the table has no import to report; it is not upgraded just for asking.
    if (!db.hasTable(QStringLiteral("EbirdImports")))
        return std::nullopt;
    // Counts only observations that still have a Sighting_ID, so the number can be lower than what
    // the import brought in.
    Statement read(db, QStringLiteral("SELECT Import_ID, FileName, ImportedAt, "
                                      "(SELECT COUNT(*) FROM EbirdObservations o "
                                      "WHERE o.Observation_ID BETWEEN i.FirstObservation AND i.LastObservation "
                                      "AND o.Sighting_ID IS NOT NULL), FirstObservation, LastObservation "
                                      "FROM EbirdImports i ORDER BY Import_ID DESC LIMIT 1"));
    if (!read.next())
        return std::nullopt;
    return ImportRecord{read.value(0).toLongLong(), read.value(1).toString(), read.value(2).toString(), read.value(3).toInt(),
                        read.value(4).toLongLong(), read.value(5).toLongLong()};
}

UndoResult undoLastEbirdImport(Database& db)
{
    const std::optional<ImportRecord> last = lastEbirdImport(db);
    // Thrown before the backup, so an undo with nothing to do leaves no backup behind.
    if (!last)
        throw ExchangeError(QStringLiteral("There is no eBird import to undo."));
    const QVariantList id{last->importId};
    const QVariantList observations{last->firstObservation, last->lastObservation};
    UndoResult result;
    result.backup = Backups::beforeChange(db, QStringLiteral("undo"));
    Transaction transaction(db);
    result.fileName = last->fileName;
    // The sightings and checklists are found through EbirdObservations, so the observations
    // themselves may be deleted only after both.
    result.sightings = Statement(db, QStringLiteral("DELETE FROM Sightings WHERE Sighting_ID IN (SELECT Sighting_ID "
                                                    "FROM EbirdObservations WHERE Observation_ID BETWEEN ?1 AND ?2)"),
                                 observations)
                           .run();
    // An import's checklists are its own.
    Statement(db, QStringLiteral("DELETE FROM EbirdChecklists WHERE Checklist_ID IN (SELECT Checklist_ID "
                                 "FROM EbirdObservations WHERE Observation_ID BETWEEN ?1 AND ?2)"),
              observations)
        .run();
    Statement(db, QStringLiteral("DELETE FROM EbirdObservations WHERE Observation_ID BETWEEN ?1 AND ?2"), observations).run();
    // Runs after the import's sightings are gone, or they would count as still using its entries.
    // NULLs are kept out of the subquery because a single one would stop NOT IN from ever being
    // true. arg() fills the markers in rising order, so %1, %3 and %4 take the table, its name
    // column and the Sightings column.
    for (const ListTable* list : kLists) {
        // An entry that a sighting still names stays: it is the user's now.
        Statement remove(db, QStringLiteral("DELETE FROM %1 WHERE rowid IN (SELECT Row_ID FROM EbirdAddedEntries "
                                            "WHERE Import_ID = ?1 AND ListTable = ?2) "
                                            "AND %3 NOT IN (SELECT %4 FROM Sightings WHERE %4 IS NOT NULL)")
                                 .arg(latin(list->table), latin(list->nameColumn), latin(list->sightingColumn)),
                         {last->importId, latin(list->table)});
        result.entries += remove.run();
    }
    // The entry records go only now, as the loop above reads them. With the EbirdImports row gone
    // too, the import before this one becomes the last, and another undo would take that one.
    Statement(db, QStringLiteral("DELETE FROM EbirdAddedEntries WHERE Import_ID = ?1"), id).run();
    Statement(db, QStringLiteral("DELETE FROM EbirdImports WHERE Import_ID = ?1"), id).run();
    transaction.commit();
    return result;
}
