#include "ebirdexport.h"

#include "csvreader.h"
#include "ebirdfile.h"
#include "exchangeerror.h"
#include "taxonname.h"

#include "data/database.h"
#include "data/schema.h"
#include "data/statement.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <algorithm>

namespace {

constexpr int kProgressRows = 4096;
constexpr double kMilesPerKm = 1.0 / 1.609344;
constexpr double kAcresPerHa = 1.0 / 0.40468564224;

// "1.0" observers -> "1".
QString whole(const QString& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && v == double(qint64(v)) ? QString::number(qint64(v)) : text;
}

// ISO codes of the names the region lists use: countries by name, subdivisions by
// country code and name.
class RegionCodes {
public:
    explicit RegionCodes(Database& db)
    {
        if (!db.hasTable(QStringLiteral("IsoRegions")))
            return;
        Statement read(db, QStringLiteral("SELECT Code, Name, Kind FROM IsoRegions"));
        while (read.next()) {
            const QString code = read.value(0).toString();
            m_names.insert(code.toCaseFolded(), read.value(1).toString());
            const QString name = read.value(1).toString().toCaseFolded();
            if (read.value(2).toString() == QLatin1String("country"))
                m_countries.insert(name, code);
            else
                m_subdivisions.insert(code.section(u'-', 0, 0).toUpper() + u'|' + name, code);
        }
    }
    QString country(const QString& name) const { return m_countries.value(name.toCaseFolded()); }
    QString subdivision(const QString& countryCode, const QString& name) const
    {
        return m_subdivisions.value(countryCode.toUpper() + u'|' + name.toCaseFolded());
    }
    // The name an import gives a code: the list's name for it, else the code itself.
    QString name(const QString& code) const { return m_names.value(code.toCaseFolded(), code); }

private:
    QHash<QString, QString> m_countries, m_subdivisions, m_names;
};

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// eBird's name for an imported sighting holds while the sighting's bird is one the import
// would match that name to; a bird the user changed since is Sorvi's bird.
bool namesBird(const QString& ebirdScientific, const QString& ebirdCommon, const QString& scientific,
               const QString& clements, const QString& name)
{
    const QString species = readTaxon(ebirdScientific, ebirdCommon).species;
    if (!species.isEmpty() && same(species, scientific))
        return true;
    for (const QString& common : {ebirdCommon, withoutForm(ebirdCommon)}) {
        if (!common.isEmpty() && (same(common, clements) || same(common, name)))
            return true;
    }
    return false;
}

// Writes buffer out and empties it; false when the disk takes not all of it. A short write
// is tried again, so that the error says why (the disk is full) instead of none.
bool writeAll(QSaveFile& out, QByteArray& buffer)
{
    for (qsizetype done = 0; done < buffer.size();) {
        const qint64 written = out.write(buffer.constData() + done, buffer.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    buffer.clear();
    return true;
}

} // namespace

EbirdExport exportEbirdRecords(Database& db, const QString& path, const std::optional<SqlQuery>& sightingIds,
                               const ExportProgress& progress)
{
    // A file opened read-only stays as it is: from the version that keeps eBird's values on
    // (7) it holds every table the export reads.
    if (Schema::standing(db) == Schema::Standing::Older) {
        if (!db.isReadOnly())
            Schema::upgrade(db);
        else if (!db.hasTable(QStringLiteral("EbirdChecklists")) || !db.hasTable(QStringLiteral("Taxa")))
            throw ExchangeError(QStringLiteral("'%1' comes from an earlier Sorvi; an export only reads, so it cannot "
                                               "bring it up to date. Open it in Sorvi once.")
                                    .arg(QDir::toNativeSeparators(db.path())));
    }
    const RegionCodes codes(db);
    QString sql = QStringLiteral(
        "SELECT s.Date, s.Site, s.State, s.Country, s.Note, r.Name, t.ScientificName, t.ClementsName, "
        "c.Checklist_ID, o.CommonName, o.ScientificName, o.Count, c.StateCode, c.Latitude, c.Longitude, c.Time, "
        "c.Protocol, c.Observers, c.Duration, c.AllObsReported, c.Distance, c.Area, c.ChecklistComments, c.Location "
        "FROM Sightings s INNER JOIN RegionData r ON r.Bird_ID = s.Bird_ID "
        "LEFT JOIN Taxa t ON t.Bird_ID = s.Bird_ID LEFT JOIN EbirdObservations o ON o.Sighting_ID = s.Sighting_ID "
        "LEFT JOIN EbirdChecklists c ON c.Checklist_ID = o.Checklist_ID ");
    QVariantList parameters;
    QString chosen;
    if (sightingIds) {
        chosen = QStringLiteral("WHERE s.Sighting_ID IN (SELECT * FROM (") + sightingIds->text + QStringLiteral(")) ");
        parameters = sightingIds->parameters;
    }
    // The sightings alone, for the progress bar: one with two observations is two rows.
    int total = 0;
    if (progress) {
        Statement count(db, QStringLiteral("SELECT count(*) FROM Sightings s INNER JOIN RegionData r ON r.Bird_ID = s.Bird_ID ") + chosen,
                        parameters);
        total = count.next() ? count.value(0).toInt() : 0;
    }
    sql += chosen + QStringLiteral("ORDER BY s.Date, s.Sighting_ID");

    const QString name = QFileInfo(path).fileName();
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw ExchangeError(QStringLiteral("%1: the file cannot be written (%2).").arg(name, out.errorString()));
    Statement read(db, sql, parameters);
    EbirdExport result;
    QByteArray buffer;
    bool written = true;
    int rows = 0;
    const auto stopped = [&] { return progress && !progress(rows, std::max(total, rows)); };
    while (read.next()) {
        if (++rows % kProgressRows == 0 && stopped())
            throw ExportCancelled();
        auto v = [&](int i) { return read.value(i).toString(); };
        const QDate date = read.value(0).toDate();
        // eBird takes no observation without a date, and neither would the file read back.
        if (!date.isValid()) {
            ++result.undated;
            continue;
        }
        const bool fromEbird = !read.value(8).isNull();   // an imported sighting with its checklist
        // What the user changed since the import is Sorvi's: the bird, the region, the site.
        const bool ebirdBird = fromEbird && namesBird(v(10), v(9), v(6), v(7), v(5));
        const QString ebirdCode = v(12);
        const QString ebirdCountry = ebirdCode.section(u'-', 0, 0);
        const bool ebirdRegion = fromEbird && same(v(3), codes.name(ebirdCountry))
                                 && same(v(2), ebirdCode.contains(u'-') ? codes.name(ebirdCode) : QString());
        const bool ebirdSite = fromEbird && same(v(1), v(23));
        const QString scientific = ebirdBird ? v(10) : v(6);
        const qsizetype space = scientific.indexOf(u' ');
        const QString genus = space < 0 ? scientific : scientific.left(space);
        const QString species = space < 0 ? QString() : scientific.mid(space + 1);
        const QString common = ebirdBird ? v(9) : v(7).isEmpty() ? v(5) : v(7);
        QString stateCode, countryCode;
        if (ebirdRegion) {
            countryCode = ebirdCountry;
            stateCode = ebirdCode.contains(u'-') ? ebirdCode.section(u'-', 1) : QString();
        } else {
            countryCode = codes.country(v(3));
            stateCode = codes.subdivision(countryCode, v(2)).section(u'-', 1);
        }
        const QString latitude = ebirdSite ? v(13) : QString();
        const QString longitude = ebirdSite ? v(14) : QString();
        QStringList fields;
        if (fromEbird) {
            fields = {common, genus, species, v(11), v(4), v(1), latitude, longitude,
                      date.toString(QStringLiteral("MM/dd/yyyy")), v(15), stateCode, countryCode,
                      recordFormatProtocol(v(16)), whole(v(17)), whole(v(18)),
                      v(19).isEmpty() ? QString() : v(19) == QLatin1String("1") ? QStringLiteral("Y") : QStringLiteral("N"),
                      scaledDecimal(v(20), kMilesPerKm), scaledDecimal(v(21), kAcresPerHa), v(22)};
        } else {
            fields = {common, genus, species, QStringLiteral("X"), v(4), v(1), QString(), QString(),
                      date.toString(QStringLiteral("MM/dd/yyyy")), QString(), stateCode, countryCode,
                      QStringLiteral("incidental"), QStringLiteral("1"), QString(), QStringLiteral("N"),
                      QString(), QString(), QString()};
        }
        buffer += csvLine(fields).toUtf8();
        buffer += '\n';
        ++result.written;
        if (buffer.size() > (1 << 20) && !(written = writeAll(out, buffer)))
            break;
    }
    if (written && stopped())
        throw ExportCancelled();
    if (!written || !writeAll(out, buffer) || !out.commit())
        throw ExchangeError(QStringLiteral("%1: the file cannot be written (%2).").arg(name, out.errorString()));
    return result;
}
