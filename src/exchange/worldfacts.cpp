#include "worldfacts.h"

#include "data/database.h"
#include "data/schema.h"
#include "data/statement.h"

#include <QFileInfo>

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

} // namespace

bool fillWorldFacts(Database& db, const QString& starterFile)
{
    if (db.isReadOnly() || starterFile.isEmpty() || !QFileInfo(starterFile).isFile() ||
        Schema::standing(db) != Schema::Standing::Current)
        return false;
    const bool noTaxa = isEmpty(db, QStringLiteral("Taxa")) && !isEmpty(db, QStringLiteral("RegionData"));
    const bool noCodes = isEmpty(db, QStringLiteral("IsoRegions"));
    if (!noTaxa && !noCodes)
        return false;

    AttachedStarter starter(db, starterFile);
    Transaction transaction(db);
    int written = 0;
    if (noCodes)
        written += db.execute(QStringLiteral("INSERT INTO IsoRegions (Code, Name, Kind) "
                                             "SELECT Code, Name, Kind FROM starter.IsoRegions"));
    if (noTaxa) {
        written += db.execute(QStringLiteral(
            "INSERT OR IGNORE INTO Taxa (Bird_ID, ScientificName, ClementsName, SpeciesCode, TaxonOrder, Family, "
            "FamilyEnglish, AvibaseID, Extinct) SELECT r.Bird_ID, t.ScientificName, t.ClementsName, t.SpeciesCode, "
            "t.TaxonOrder, t.Family, t.FamilyEnglish, t.AvibaseID, t.Extinct FROM RegionData r "
            "JOIN starter.RegionData s ON s.Name = r.Name JOIN starter.Taxa t ON t.Bird_ID = s.Bird_ID"));
        if (isEmpty(db, QStringLiteral("TaxaStatus")))
            written += db.execute(QStringLiteral(
                "INSERT OR IGNORE INTO TaxaStatus (Bird_ID, RegionCode, Status) SELECT r.Bird_ID, t.RegionCode, "
                "t.Status FROM RegionData r JOIN starter.RegionData s ON s.Name = r.Name "
                "JOIN starter.TaxaStatus t ON t.Bird_ID = s.Bird_ID"));
    }
    transaction.commit();
    return written > 0;
}
