/*
 * Turns the records of an old bird database, held in memory as an OldDatabase, into rows of the
 * program's SQLite database. planConversion checks the six tables and counts what will not come
 * over cleanly, without touching the target. convertOldDatabase then makes that plan and hands it
 * to Converter, which empties the target's tables and refills them inside one transaction.
 * convertOldFileInPlace wraps this for a whole file: it builds a new database under a temporary
 * name and swaps it in by renaming once the copy has been committed. The copy steps rely on the
 * plan having passed canConvert(), since they look up tables and bird keys without checking them
 * again.
 */
#include "oldconversion.h"

#include "data/database.h"
#include "data/datetext.h"
#include "data/errors.h"
#include "data/sqltext.h"
#include "data/statement.h"

#include "data/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <sqlite3.h>

namespace {

// The least an old table must have to be converted; planConversion reports what is absent by these
// names.
struct TableShape {
    QString name;
    QStringList columns;   // what the program relies on
};

// The order here is the order of oldTableNames() and of the row counts in the plan. Columns that
// may be absent, such as NAM, are not listed, because a listed column that is missing stops the
// conversion.
const QList<TableShape>& shapes()
{
    static const QList<TableShape> tables = {
        {QStringLiteral("RegionData"), {QStringLiteral("Bird_ID"), QStringLiteral("Name"), QStringLiteral("SortOrder")}},
        {QStringLiteral("Sightings"),
         {QStringLiteral("Bird_ID"), QStringLiteral("Date"), QStringLiteral("Type"), QStringLiteral("Site"),
          QStringLiteral("District"), QStringLiteral("State"), QStringLiteral("Country"), QStringLiteral("Note")}},
        {QStringLiteral("Sites"), {QStringLiteral("Site")}},
        {QStringLiteral("States"), {QStringLiteral("StateName"), QStringLiteral("StateCode")}},
        {QStringLiteral("Counties"), {QStringLiteral("County"), QStringLiteral("countyID")}},
        {QStringLiteral("Countries"), {QStringLiteral("Country"), QStringLiteral("countryID")}},
    };
    return tables;
}

// RegionData columns that are the bird's own, not a region's checklist.
bool isBirdColumn(const QString& name)
{
    // Mark and NAM are named here so that they are not taken for region checklists, which would
    // make matchChecklistColumns treat them as columns to add or drop.
    static const QStringList own = {QStringLiteral("Bird_ID"), QStringLiteral("Name"), QStringLiteral("SortOrder"),
                                    QStringLiteral("Mark"), QStringLiteral("NAM")};
    return own.contains(name, Qt::CaseInsensitive);
}

// A column the file lacks reads as an empty string. That is what lets copyBirds ask for NAM, which
// planConversion does not require.
QString text(const OldTable& table, const QVariantList& row, const QString& column)
{
    const int at = table.column(column);
    return at < 0 ? QString() : row.at(at).toString();
}

// The key is read through its text as a double, so 12 and "12.0" both give 12, while "12.5", 40000
// and an empty value give nothing. planBirds, planSightings and the copy steps all use this one
// reading, so what the plan accepted is what gets written.
std::optional<int> birdKey(const QVariant& value)
{
    bool ok = false;
    const double number = value.toString().trimmed().toDouble(&ok);
    if (!ok || number != double(qint64(number)) || number < -32768 || number > 32767)
        return std::nullopt;
    return int(number);
}

// A Jet date-time ("1974-09-21 14:30:00") or a date typed as text: the day, or nothing.
std::optional<QDate> dayOf(const QVariant& value, bool* unreadable)
{
    *unreadable = false;
    // An empty value is a sighting without a date, not an unreadable one, so it leaves unreadable
    // false and is not counted in the plan.
    const QString stored = value.toString().trimmed();
    if (stored.isEmpty())
        return std::nullopt;
    const QDate iso = QDate::fromString(stored.left(10), Qt::ISODate);
    // The ISO day counts only if the text ends there or a space follows: "1974-09-21 14:30:00"
    // gives 21 September 1974 and loses its time. Anything else after the tenth character sends
    // the whole text to parseDateText.
    if (iso.isValid() && (stored.size() == 10 || stored.at(10) == QLatin1Char(' ')))
        return iso;
    if (const auto typed = parseDateText(stored))
        return typed;
    *unreadable = true;
    return std::nullopt;
}

// Empty text gives a null value and is not an error; text that is no finite number also gives null
// but sets unreadable. The plan uses only the flag, copyBirds only the value.
QVariant sortOrderOf(const QVariant& value, bool* unreadable)
{
    *unreadable = false;
    const QString stored = value.toString().trimmed();
    if (stored.isEmpty())
        return QVariant();
    bool ok = false;
    const double number = stored.toDouble(&ok);
    // Words such as "inf" and "nan" parse as doubles, so the finite test must come before the cast
    // to qint64 below, which has no defined result for them.
    if (!ok || !std::isfinite(number)) {
        *unreadable = true;
        return QVariant();
    }
    // Whole orders are stored as integers and fractions stay as they are: "12.0" becomes 12 and
    // "12.5" remains 12.5.
    return number == double(qint64(number)) ? QVariant(qint64(number)) : QVariant(number);
}

// Region codes the lists use that are not placeholders.
QStringList regionCodes(const OldDatabase& old)
{
    // Codes come out in list order, countries first, then states and counties. Of codes that
    // differ only in case, the first spelling met is kept, because SQLite would see them as the
    // same column name.
    QStringList codes;
    const QList<QPair<QString, QString>> lists = {{QStringLiteral("Countries"), QStringLiteral("countryID")},
                                                  {QStringLiteral("States"), QStringLiteral("StateCode")},
                                                  {QStringLiteral("Counties"), QStringLiteral("countyID")}};
    for (const auto& [tableName, column] : lists) {
        const OldTable* table = old.table(tableName);
        // The table pointer is used unchecked, so this may run only after planConversion has found
        // all the tables.
        for (const QVariantList& row : table->rows) {
            const QString code = text(*table, row, column).trimmed();
            if (!code.isEmpty() && code != QLatin1String("XX") && code != QLatin1String("XXX") &&
                !codes.contains(code, Qt::CaseInsensitive))
                codes.append(code);
        }
    }
    return codes;
}

// Sorts the extra columns into checklists and skipped ones, checks the keys, and fills birds with
// the accepted keys for planSightings to look up.
void planBirds(const OldDatabase& old, ConversionPlan& plan, QSet<int>& birds)
{
    const OldTable& regionData = *old.table(QStringLiteral("RegionData"));
    for (const QString& column : regionData.columns) {
        if (isBirdColumn(column))
            continue;
        // These names become column names in SQL, so only plain identifiers go on to
        // matchChecklistColumns and copyBirds.
        if (isPlainIdentifier(column))
            plan.checklists.append(column);
        else
            plan.skippedColumns.append(column);
    }
    for (const QVariantList& row : regionData.rows) {
        const auto key = birdKey(row.at(regionData.column(QStringLiteral("Bird_ID"))));
        // A repeated key is reported like an unreadable one: with rows 5, 7, 5 the second 5 lands
        // in badBirdKeys. Any entry there makes canConvert() false, so no bird is dropped
        // silently.
        if (!key || birds.contains(*key)) {
            plan.badBirdKeys.append(row.at(regionData.column(QStringLiteral("Bird_ID"))).toString());
            continue;
        }
        birds.insert(*key);
        bool unreadable = false;
        sortOrderOf(row.at(regionData.column(QStringLiteral("SortOrder"))), &unreadable);
        plan.unreadableSortOrders += unreadable ? 1 : 0;
    }
    for (const QString& code : regionCodes(old)) {
        // A code gets a new column only if no checklist has it already in any case, and a code
        // spelled like one of the bird's own columns, such as NAM, is passed over. Codes that are
        // not plain identifiers are left out here without an entry in the plan.
        if (isPlainIdentifier(code) && !isBirdColumn(code) && !plan.checklists.contains(code, Qt::CaseInsensitive))
            plan.addedChecklists.append(code);
    }
}

// Needs birds as planBirds left it. One sighting can add to both counts, once for its bird and
// once for its date; neither stops the conversion.
void planSightings(const OldDatabase& old, ConversionPlan& plan, const QSet<int>& birds)
{
    const OldTable& sightings = *old.table(QStringLiteral("Sightings"));
    const int birdColumn = sightings.column(QStringLiteral("Bird_ID"));
    const int dateColumn = sightings.column(QStringLiteral("Date"));
    QSet<int> seen;
    for (const QVariantList& row : sightings.rows) {
        const auto key = birdKey(row.at(birdColumn));
        if (key && birds.contains(*key))
            seen.insert(*key);
        else
            ++plan.sightingsWithoutBird;
        bool unreadable = false;
        dayOf(row.at(dateColumn), &unreadable);
        plan.unreadableDates += unreadable ? 1 : 0;
    }
    // seen holds only keys that are also in birds, so the difference cannot be negative: 5 birds
    // of which 3 are named by sightings leave 2.
    plan.birdsWithoutSighting = int(birds.size() - seen.size());
}

// Does the writing for convertOldDatabase, which must hold the transaction: a cancelled run()
// returns with the tables half filled and counts on the rollback. It keeps references to its four
// arguments, so they must outlive it.
class Converter {
public:
    Converter(const OldDatabase& old, const ConversionPlan& plan, Database& target, const ConversionProgress& progress)
        : m_old(old), m_plan(plan), m_db(target), m_progress(progress)
    {
        for (const auto& [table, count] : plan.rows)
            m_total += count;
    }

    bool run()
    {
        // The world-list tables are optional in the target. The answer is taken once, so that
        // keeping and restoring happen together or not at all.
        const bool hasTaxa = m_db.hasTable(QStringLiteral("Taxa"));
        // This must come before the deletes, since the bird names that the facts are carried under
        // are read from the target's RegionData.
        if (hasTaxa)
            keepWorldListFacts();
        for (const QString& table : {QStringLiteral("Sightings"), QStringLiteral("RegionData"), QStringLiteral("Sites"),
                                     QStringLiteral("States"), QStringLiteral("Counties"), QStringLiteral("Countries")})
            m_db.execute(QStringLiteral("DELETE FROM ") + table);
        // The columns must match before copyBirds runs, because its INSERT names every checklist
        // in the plan.
        matchChecklistColumns();
        if (!copyBirds() || !copySightings() || !copyLists())
            return false;
        // Only now does RegionData hold the old file's names and keys, which the restoring joins
        // need.
        if (hasTaxa)
            restoreWorldListFacts();
        return true;
    }

private:
    // Counts one copied row and returns false when the user wants to stop. Progress is called at
    // each 2000th row, so 5000 rows give calls at 2000 and 4000 and none at the end. Without a
    // progress function nothing cancels.
    bool step()
    {
        ++m_done;
        return m_done % 2000 != 0 || !m_progress || m_progress(m_done, m_total);
    }

    // The old file numbers its birds in its own way, so a Bird_ID cannot link the two lists and
    // the bird's name is stored with each fact instead. Facts whose Bird_ID has no row in
    // RegionData fall out of the join and are not carried.
    void keepWorldListFacts()
    {
        // Temporary tables live as long as the connection, so one left from earlier would make the
        // CREATE fail.
        m_db.execute(QStringLiteral("DROP TABLE IF EXISTS temp.CarriedTaxa"));
        m_db.execute(QStringLiteral("CREATE TEMP TABLE CarriedTaxa AS SELECT r.Name AS BirdName, t.* FROM Taxa t "
                                    "JOIN RegionData r ON r.Bird_ID = t.Bird_ID"));
        m_db.execute(QStringLiteral("DROP TABLE IF EXISTS temp.CarriedStatus"));
        m_db.execute(QStringLiteral("CREATE TEMP TABLE CarriedStatus AS SELECT r.Name AS BirdName, s.RegionCode, s.Status "
                                    "FROM TaxaStatus s JOIN RegionData r ON r.Bird_ID = s.Bird_ID"));
        // The remaining rows still carry the target's former keys, which may belong to different
        // birds once the old file's are in.
        m_db.execute(QStringLiteral("DELETE FROM Taxa"));
        m_db.execute(QStringLiteral("DELETE FROM TaxaStatus"));
    }

    // Gives the carried facts the keys of the newly copied birds. If a name had key 7 in the
    // target and has 12 in the old file, its facts are written under 12. Facts whose name no new
    // bird has are dropped, and OR IGNORE passes over rows that would break a uniqueness rule.
    void restoreWorldListFacts()
    {
        m_db.execute(QStringLiteral(
            "INSERT OR IGNORE INTO Taxa (Bird_ID, ScientificName, ClementsName, SpeciesCode, TaxonOrder, Family, "
            "FamilyEnglish, AvibaseID, Extinct) SELECT r.Bird_ID, c.ScientificName, c.ClementsName, c.SpeciesCode, "
            "c.TaxonOrder, c.Family, c.FamilyEnglish, c.AvibaseID, c.Extinct FROM RegionData r "
            "JOIN CarriedTaxa c ON c.BirdName = r.Name"));
        m_db.execute(QStringLiteral("INSERT OR IGNORE INTO TaxaStatus (Bird_ID, RegionCode, Status) "
                                    "SELECT r.Bird_ID, c.RegionCode, c.Status FROM RegionData r "
                                    "JOIN CarriedStatus c ON c.BirdName = r.Name"));
        m_db.execute(QStringLiteral("DROP TABLE temp.CarriedTaxa"));
        m_db.execute(QStringLiteral("DROP TABLE temp.CarriedStatus"));
    }

    // The target's checklist columns become exactly the old file's (and one per code).
    void matchChecklistColumns()
    {
        const QStringList wanted = m_plan.checklists + m_plan.addedChecklists;
        // Dropping loses no bird data, as run() has emptied the table by now. A column that
        // differs from the wanted one only in case stays under the target's spelling.
        for (const QString& column : m_db.columnNames(QStringLiteral("RegionData"))) {
            if (!isBirdColumn(column) && !wanted.contains(column, Qt::CaseInsensitive))
                m_db.execute(QStringLiteral("ALTER TABLE RegionData DROP COLUMN ") + quoteIdentifier(column));
        }
        // Read again after the drops, so that the test below sees the columns as they are now.
        const QStringList present = m_db.columnNames(QStringLiteral("RegionData"));
        for (const QString& column : wanted) {
            if (!present.contains(column, Qt::CaseInsensitive))
                m_db.execute(QStringLiteral("ALTER TABLE RegionData ADD COLUMN %1 TEXT COLLATE NOCASE DEFAULT ''")
                                 .arg(quoteIdentifier(column)));
        }
    }

    // Adds the birds with their own keys. Columns made for addedChecklists are not named in the
    // INSERT, so they keep their default, the empty string.
    bool copyBirds()
    {
        const OldTable& birds = *m_old.table(QStringLiteral("RegionData"));
        // The values below are bound by position, so this order and the order of values must
        // change together: four fixed columns, then the checklists from ?5 on.
        QStringList columns = {QStringLiteral("Bird_ID"), QStringLiteral("Name"), QStringLiteral("SortOrder"),
                               QStringLiteral("NAM")};
        columns += m_plan.checklists;
        QStringList quoted, marks;
        for (int i = 0; i < columns.size(); ++i) {
            quoted.append(quoteIdentifier(columns.at(i)));
            marks.append(QStringLiteral("?%1").arg(i + 1));
        }
        Statement insert(m_db, QStringLiteral("INSERT INTO RegionData (%1, Mark) VALUES (%2, '')")
                                   .arg(quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
        for (const QVariantList& row : birds.rows) {
            bool unreadable = false;
            // The key is dereferenced without a test because convertOldDatabase goes no further
            // unless badBirdKeys is empty. The unreadable flag is ignored, as the plan has already
            // counted it.
            QVariantList values = {*birdKey(row.at(birds.column(QStringLiteral("Bird_ID")))),
                                   text(birds, row, QStringLiteral("Name")),
                                   sortOrderOf(row.at(birds.column(QStringLiteral("SortOrder"))), &unreadable),
                                   text(birds, row, QStringLiteral("NAM"))};
            for (const QString& checklist : m_plan.checklists)
                values.append(text(birds, row, checklist));
            insert.bind(values);
            insert.run();
            if (!step())
                return false;
        }
        return true;
    }

    // Rows are inserted in the file's order, including those whose bird is missing: the plan
    // counts them but they are not left out.
    bool copySightings()
    {
        const OldTable& sightings = *m_old.table(QStringLiteral("Sightings"));
        Statement insert(m_db, QStringLiteral("INSERT INTO Sightings (Bird_ID, Date, Type, Site, District, State, "
                                              "Country, Note, Mark) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, '')"));
        const QStringList texts = {QStringLiteral("Type"), QStringLiteral("Site"), QStringLiteral("District"),
                                   QStringLiteral("State"), QStringLiteral("Country"), QStringLiteral("Note")};
        for (const QVariantList& row : sightings.rows) {
            bool unreadable = false;
            const auto key = birdKey(row.at(sightings.column(QStringLiteral("Bird_ID"))));
            const auto day = dayOf(row.at(sightings.column(QStringLiteral("Date"))), &unreadable);
            // A Bird_ID that cannot be read is stored as 0, while a readable one that no bird has
            // is kept as it is. A missing or unreadable date becomes null.
            QVariantList values = {key ? QVariant(*key) : QVariant(0), day ? QVariant(isoDate(*day)) : QVariant()};
            for (const QString& column : texts)
                values.append(text(sightings, row, column));
            insert.bind(values);
            insert.run();
            if (!step())
                return false;
        }
        return true;
    }

    // Names go into the SQL unquoted, which works because copyLists passes fixed, plain ones. The
    // columns serve both to read the old row and to write the new one, so both sides must spell
    // them alike.
    bool copyList(const QString& tableName, const QStringList& columns)
    {
        const OldTable& table = *m_old.table(tableName);
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks.append(QStringLiteral("?%1").arg(i + 1));
        Statement insert(m_db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(tableName, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
        for (const QVariantList& row : table.rows) {
            QVariantList values;
            for (const QString& column : columns)
                values.append(text(table, row, column));
            insert.bind(values);
            insert.run();
            if (!step())
                return false;
        }
        return true;
    }

    // The && chain ends at the first list that reports a cancel, and that false travels through
    // run() to convertOldDatabase.
    bool copyLists()
    {
        return copyList(QStringLiteral("Sites"), {QStringLiteral("Site")}) &&
               copyList(QStringLiteral("States"), {QStringLiteral("StateName"), QStringLiteral("StateCode")}) &&
               copyList(QStringLiteral("Counties"), {QStringLiteral("County"), QStringLiteral("countyID")}) &&
               copyList(QStringLiteral("Countries"), {QStringLiteral("Country"), QStringLiteral("countryID")});
    }

    const OldDatabase& m_old;
    const ConversionPlan& m_plan;
    Database& m_db;
    const ConversionProgress& m_progress;
    int m_done = 0;
    int m_total = 0;
};

} // namespace

QStringList oldTableNames()
{
    QStringList names;
    for (const TableShape& shape : shapes())
        names.append(shape.name);
    return names;
}

// Works in two stages: first the presence of tables and columns, then the rows themselves. It
// throws nothing itself for an unsuitable file but lists all missing parts together, leaving the
// decision to canConvert().
ConversionPlan planConversion(const OldDatabase& old)
{
    ConversionPlan plan;
    for (const TableShape& shape : shapes()) {
        const OldTable* table = old.table(shape.name);
        if (!table) {
            plan.missingTables.append(shape.name);
            continue;
        }
        plan.rows.append({shape.name, int(table->rows.size())});
        for (const QString& column : shape.columns) {
            if (table->column(column) < 0)
                plan.missingColumns.append(shape.name + QLatin1Char('.') + column);
        }
    }
    // planBirds and planSightings use tables and columns without checking, so a file with gaps
    // must stop here. Its counts then stay 0, which is why describe() does not show them.
    if (!plan.missingTables.isEmpty() || !plan.missingColumns.isEmpty())
        return plan;
    QSet<int> birds;
    planBirds(old, plan, birds);
    planSightings(old, plan, birds);
    return plan;
}

// The three reasons for refusing a file come first, because the callers put describe().first() in
// their error message. When canConvert() is false at least one of them is present, so first() has
// a line to return.
QStringList ConversionPlan::describe() const
{
    QStringList lines;
    if (!missingTables.isEmpty())
        lines.append(QStringLiteral("Tables missing: %1").arg(missingTables.join(QStringLiteral(", "))));
    if (!missingColumns.isEmpty())
        lines.append(QStringLiteral("Columns missing: %1").arg(missingColumns.join(QStringLiteral(", "))));
    if (!badBirdKeys.isEmpty())
        lines.append(QStringLiteral("Bird_ID values that are no whole number from -32768 to 32767, or repeat: %1")
                         .arg(badBirdKeys.join(QStringLiteral(", "))));
    for (const auto& [table, count] : rows)
        lines.append(QStringLiteral("%1: %2 rows").arg(table).arg(count));
    if (!checklists.isEmpty())
        lines.append(QStringLiteral("Checklists: %1").arg(checklists.join(QStringLiteral(", "))));
    if (!addedChecklists.isEmpty())
        lines.append(QStringLiteral("Region codes without a checklist column (an empty one is added): %1")
                         .arg(addedChecklists.join(QStringLiteral(", "))));
    if (!skippedColumns.isEmpty())
        lines.append(QStringLiteral("Bird columns left out (not usable as a region code): %1")
                         .arg(skippedColumns.join(QStringLiteral(", "))));
    // These counts are shown only for a file that can be converted; otherwise they may never have
    // been worked out, and zeros would read as good news.
    if (canConvert()) {
        lines.append(QStringLiteral("Birds without a sighting: %1").arg(birdsWithoutSighting));
        lines.append(QStringLiteral("Sightings whose bird is missing: %1").arg(sightingsWithoutBird));
        lines.append(QStringLiteral("Dates that cannot be read (the sighting comes over without a date): %1")
                         .arg(unreadableDates));
        if (unreadableSortOrders > 0)
            lines.append(QStringLiteral("Sort orders that are no number (left empty): %1").arg(unreadableSortOrders));
    }
    return lines;
}

bool convertOldDatabase(const OldDatabase& old, Database& target, const ConversionProgress& progress)
{
    const ConversionPlan plan = planConversion(old);
    // Checked before the transaction starts, so a refused file leaves the target as it was.
    if (!plan.canConvert())
        throw SorviError(ErrUnrecognizedFormat, QStringLiteral("'%1' cannot be converted: %2")
                                                    .arg(old.path, plan.describe().first()));
    Transaction transaction(target);
    if (!Converter(old, plan, target, progress).run())
        return false;   // the transaction rolls back
    transaction.commit();
    return true;
}

namespace {

// A file name beside path that nothing uses yet.
QString keptOriginalName(const QString& path)
{
    // "Master.mdb" becomes "Master (Access original).mdb", then "Master (Access original) 2.mdb"
    // if that is taken, and so on. The ending is .mdb whatever the file had before.
    const QFileInfo info(path);
    const QString stem = info.dir().filePath(info.completeBaseName() + QStringLiteral(" (Access original)"));
    QString name = stem + QStringLiteral(".mdb");
    // arg() applies to the short literal alone, so a percent sign in the path is not mistaken for
    // a placeholder.
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = stem + QStringLiteral(" %1.mdb").arg(n);
    return name;
}

// Uses the SQLite C interface directly to create the file and run the schema script. The handle is
// closed here on success and failure alike, and the caller opens the file anew through Database.
void createBareDatabase(const QString& path)
{
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    char* error = nullptr;
    const bool ok = rc == SQLITE_OK && sqlite3_exec(db, Schema::creationScript().constData(), nullptr, nullptr, &error) == SQLITE_OK;
    // The text must be copied before the two calls below: one frees the message and the other
    // closes the handle that sqlite3_errmsg reads from. SQLite can hand back a handle even when
    // opening fails, so it is closed in that case too.
    const QString text = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_free(error);
    sqlite3_close(db);
    if (!ok)
        throw SorviError(ErrCannotOpen, QStringLiteral("Cannot create '%1': %2").arg(path, text));
}

} // namespace

// The order protects the user's file: read and plan, build the copy, close it, and only then
// rename. Until the first rename the old file has only been read.
QString convertOldFileInPlace(const QString& databasePath, const OldDatabaseReader& read, const QString& starterPath,
                              const ConversionProgress& progress)
{
    const OldDatabase old = read(databasePath);
    const ConversionPlan plan = planConversion(old);
    if (!plan.canConvert())
        throw SorviError(ErrUnrecognizedFormat, QStringLiteral("'%1' cannot be converted: %2")
                                                    .arg(databasePath, plan.describe().first()));
    // The new file is built in the same folder as the old one, so the final rename stays within
    // one file system.
    const QString building = databasePath + QStringLiteral(".converting");
    // A leftover from an interrupted run must go first: QFile::copy refuses to overwrite, and
    // SQLite would open the old content.
    QFile::remove(building);
    // Removes the temporary file on every way out, by exception or return, as long as path is set.
    struct Cleanup {
        QString path;
        ~Cleanup() { if (!path.isEmpty()) QFile::remove(path); }
    } cleanup{building};
    if (!starterPath.isEmpty()) {
        if (!QFile::copy(starterPath, building))
            throw SorviError(ErrCannotOpen, QStringLiteral("Cannot copy the starter database '%1'.").arg(starterPath));
        // QFile::copy takes over the permissions of its source, so a read-only starter would give
        // a database that cannot be written.
        QFile::setPermissions(building, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    } else {
        createBareDatabase(building);
    }
    {
        const auto db = Database::open(building);
        // A starter with an older schema is brought up to date before records are copied into it.
        if (Schema::standing(*db) == Schema::Standing::Older)
            Schema::upgrade(*db);
        const bool done = convertOldDatabase(old, *db, progress);
        // Closed before the cancel test, because both the clean-up and the renames below need the
        // file to be free; some systems refuse to remove or rename an open file.
        db->close();
        if (!done)
            return QString();
    }
    const QString original = keptOriginalName(databasePath);
    // The old file has to move away first, since QFile::rename does not replace an existing file.
    // If this fails nothing has moved, and the clean-up removes the new database.
    if (!QFile::rename(databasePath, original))
        throw SorviError(ErrCannotOpen, QStringLiteral("Cannot rename '%1' to '%2'.").arg(databasePath, original));
    if (!QFile::rename(building, databasePath)) {
        // Puts the old file back under its own name, so that a failed swap does not leave the path
        // empty.
        QFile::rename(original, databasePath);
        throw SorviError(ErrCannotOpen, QStringLiteral("Cannot put the converted database in place of '%1'.").arg(databasePath));
    }
    // The new database has left the temporary name, so the clean-up has nothing more to do.
    cleanup.path.clear();
    return original;
}
