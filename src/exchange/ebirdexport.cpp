#include "ebirdexport.h"

#include "csvreader.h"
#include "ebirdfile.h"
#include "exchangeerror.h"

#include "data/database.h"
#include "data/schema.h"
#include "data/statement.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

namespace {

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

private:
    QHash<QString, QString> m_countries, m_subdivisions;
};

} // namespace

int exportEbirdRecords(Database& db, const QString& path, const std::optional<SqlQuery>& sightingIds)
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
        "c.Protocol, c.Observers, c.Duration, c.AllObsReported, c.Distance, c.Area, c.ChecklistComments "
        "FROM Sightings s INNER JOIN RegionData r ON r.Bird_ID = s.Bird_ID "
        "LEFT JOIN Taxa t ON t.Bird_ID = s.Bird_ID LEFT JOIN EbirdObservations o ON o.Sighting_ID = s.Sighting_ID "
        "LEFT JOIN EbirdChecklists c ON c.Checklist_ID = o.Checklist_ID ");
    QVariantList parameters;
    if (sightingIds) {
        sql += QStringLiteral("WHERE s.Sighting_ID IN (SELECT * FROM (") + sightingIds->text + QStringLiteral(")) ");
        parameters = sightingIds->parameters;
    }
    sql += QStringLiteral("ORDER BY s.Date, s.Sighting_ID");

    const QString name = QFileInfo(path).fileName();
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw ExchangeError(QStringLiteral("%1: the file cannot be written (%2).").arg(name, out.errorString()));
    Statement read(db, sql, parameters);
    int rows = 0;
    QByteArray buffer;
    while (read.next()) {
        auto v = [&](int i) { return read.value(i).toString(); };
        const bool fromEbird = !read.value(8).isNull();   // an imported sighting with its checklist
        const QDate date = read.value(0).toDate();
        QString scientific = fromEbird ? v(10) : v(6);
        const qsizetype space = scientific.indexOf(u' ');
        const QString genus = space < 0 ? scientific : scientific.left(space);
        const QString species = space < 0 ? QString() : scientific.mid(space + 1);
        QString stateCode, countryCode;
        if (fromEbird) {
            countryCode = v(12).section(u'-', 0, 0);
            stateCode = v(12).contains(u'-') ? v(12).section(u'-', 1) : QString();
        } else {
            countryCode = codes.country(v(3));
            stateCode = codes.subdivision(countryCode, v(2)).section(u'-', 1);
        }
        QStringList fields;
        if (fromEbird) {
            fields = {v(9), genus, species, v(11), v(4), v(1), v(13), v(14),
                      date.toString(QStringLiteral("MM/dd/yyyy")), v(15), stateCode, countryCode,
                      recordFormatProtocol(v(16)), whole(v(17)), whole(v(18)),
                      v(19).isEmpty() ? QString() : v(19) == QLatin1String("1") ? QStringLiteral("Y") : QStringLiteral("N"),
                      scaledDecimal(v(20), kMilesPerKm), scaledDecimal(v(21), kAcresPerHa), v(22)};
        } else {
            const QString common = v(7).isEmpty() ? v(5) : v(7);
            fields = {common, genus, species, QStringLiteral("X"), v(4), v(1), QString(), QString(),
                      date.toString(QStringLiteral("MM/dd/yyyy")), QString(), stateCode, countryCode,
                      QStringLiteral("incidental"), QStringLiteral("1"), QString(), QStringLiteral("N"),
                      QString(), QString(), QString()};
        }
        buffer += csvLine(fields).toUtf8();
        buffer += '\n';
        ++rows;
        if (buffer.size() > (1 << 20)) {
            out.write(buffer);
            buffer.clear();
        }
    }
    out.write(buffer);
    if (!out.commit())
        throw ExchangeError(QStringLiteral("%1: the file cannot be written (%2).").arg(name, out.errorString()));
    return rows;
}
