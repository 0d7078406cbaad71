#include "worldfacts.h"

#include "data/database.h"
#include "data/schema.h"
#include "data/statement.h"

#include <QFileInfo>
#include <QStringList>

namespace {

bool isEmpty(Database& db, const QString& table)
{
    Statement probe(db, QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1)").arg(table));
    return probe.next() && probe.value(0).toInt() == 0;
}

// Detaches the starter whatever happens, so a failure leaves the connection as it was.
// Statements of their own: an attach cannot run inside execute()'s savepoint.
class AttachedStarter {
public:
    AttachedStarter(Database& db, const QString& file) : m_db(db)
    {
        Statement(m_db, QStringLiteral("ATTACH DATABASE ?1 AS starter"), {file}).run();
    }
    ~AttachedStarter()
    {
        try {
            Statement(m_db, QStringLiteral("DETACH DATABASE starter")).run();
        } catch (...) {
            // Closing the connection detaches it in any case.
        }
    }
    AttachedStarter(const AttachedStarter&) = delete;
    AttachedStarter& operator=(const AttachedStarter&) = delete;

private:
    Database& m_db;
};

struct Missing {
    bool taxa = false;
    bool codes = false;
    bool any() const { return taxa || codes; }
};

Missing missingFacts(Database& db, const QString& starterFile)
{
    if (starterFile.isEmpty() || !QFileInfo(starterFile).isFile() || Schema::standing(db) != Schema::Standing::Current)
        return {};
    return {isEmpty(db, QStringLiteral("Taxa")) && !isEmpty(db, QStringLiteral("RegionData")),
            isEmpty(db, QStringLiteral("IsoRegions"))};
}

// Copies the missing facts from the attached starter into the tables of schema ("main" or
// "temp"). Returns the rows written.
int copyFacts(Database& db, const Missing& missing, const QString& schema)
{
    int written = 0;
    if (missing.codes)
        written += db.execute(QStringLiteral("INSERT INTO %1.IsoRegions (Code, Name, Kind) "
                                             "SELECT Code, Name, Kind FROM starter.IsoRegions")
                                  .arg(schema));
    if (missing.taxa) {
        written += db.execute(
            QStringLiteral("INSERT OR IGNORE INTO %1.Taxa (Bird_ID, ScientificName, ClementsName, SpeciesCode, "
                           "TaxonOrder, Family, FamilyEnglish, AvibaseID, Extinct) SELECT r.Bird_ID, t.ScientificName, "
                           "t.ClementsName, t.SpeciesCode, t.TaxonOrder, t.Family, t.FamilyEnglish, t.AvibaseID, t.Extinct "
                           "FROM main.RegionData r JOIN starter.RegionData s ON s.Name = r.Name "
                           "JOIN starter.Taxa t ON t.Bird_ID = s.Bird_ID")
                .arg(schema));
        written += db.execute(QStringLiteral("INSERT OR IGNORE INTO %1.TaxaStatus (Bird_ID, RegionCode, Status) "
                                             "SELECT r.Bird_ID, t.RegionCode, t.Status FROM main.RegionData r "
                                             "JOIN starter.RegionData s ON s.Name = r.Name "
                                             "JOIN starter.TaxaStatus t ON t.Bird_ID = s.Bird_ID")
                                  .arg(schema));
    }
    return written;
}

} // namespace

bool fillWorldFacts(Database& db, const QString& starterFile)
{
    if (db.isReadOnly())
        return false;
    const Missing missing = missingFacts(db, starterFile);
    if (!missing.any())
        return false;
    AttachedStarter starter(db, starterFile);
    Transaction transaction(db);
    const int written = copyFacts(db, missing, QStringLiteral("main"));
    transaction.commit();
    return written > 0;
}

bool lendWorldFacts(Database& db, const QString& starterFile)
{
    const Missing missing = missingFacts(db, starterFile);
    if (!missing.any())
        return false;
    // A temporary table of a table's name hides the file's own from unqualified names; it
    // starts with the file's rows (statuses may be there without taxa).
    QStringList tables;
    if (missing.codes)
        tables << QStringLiteral("IsoRegions");
    if (missing.taxa)
        tables << QStringLiteral("Taxa") << QStringLiteral("TaxaStatus");
    for (const QString& table : tables)
        db.execute(QStringLiteral("CREATE TEMP TABLE %1 AS SELECT * FROM main.%1").arg(table));
    AttachedStarter starter(db, starterFile);
    return copyFacts(db, missing, QStringLiteral("temp")) > 0;
}
