// A birder's eBird history: a generated 100,000-row download imported into a copy of the
// database of each size, the way File > Import eBird Data runs it after the plan is
// confirmed (read, plan, backup, one transaction).
#include "benchcontext.h"
#include "measures.h"

#include "data/database.h"
#include "data/statement.h"
#include "exchange/backup.h"
#include "exchange/csvreader.h"
#include "exchange/ebirdfile.h"
#include "exchange/ebirdimport.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QStringList>
#include <random>

namespace {

constexpr int kDownloadRows = 100000;

// The first column of each row as text, in the query's order; an empty list when there are no
// rows.
QStringList column(Database& db, const QString& sql)
{
    QStringList out;
    Statement read(db, sql);
    while (read.next())
        out.append(read.value(0).toString());
    return out;
}

// Checklists of 1 to 40 rows over 25 years at 600 places in 60 states or provinces, the
// species drawn from 3,000 of the world list (common ones far more often); one row in
// a hundred a spuh, comments with commas and quotes now and then. The same every time.
void writeDownload(Database& db, const QString& path)
{
    // This query and the next share order and limit, so one index picks the scientific and the
    // common name of the same taxon.
    const QStringList scientific = column(db, QStringLiteral("SELECT ScientificName FROM Taxa ORDER BY Bird_ID LIMIT 3000"));
    const QStringList common = column(db, QStringLiteral("SELECT ClementsName FROM Taxa ORDER BY Bird_ID LIMIT 3000"));
    QStringList codes = column(db, QStringLiteral("SELECT Code FROM IsoRegions WHERE Kind = 'subdivision' ORDER BY Code LIMIT 60"));
    if (scientific.isEmpty() || codes.isEmpty())
        throw std::runtime_error("the benchmark database has no taxa or region codes");
    // Each call of random() moves the sequence on, so adding, dropping or reordering a draw below
    // changes all the rows after it.
    std::mt19937 random(20261221);
    // The mean draw is 0.998 / 0.002 = 499, and 0 is the likeliest, so taxa early in the list turn
    // up most.
    std::geometric_distribution<int> species(0.002);
    QByteArray out = "Submission ID,Common Name,Scientific Name,Taxonomic Order,Count,State/Province,County,Location ID,"
                     "Location,Latitude,Longitude,Date,Time,Protocol,Duration (Min),All Obs Reported,Distance Traveled (km),"
                     "Area Covered (ha),Number of Observers,Breeding Code,Observation Details,Checklist Comments,"
                     "ML Catalog Numbers\r\n";
    int rows = 0;
    for (int checklist = 1; rows < kDownloadRows; ++checklist) {
        // State, county, name and coordinates all follow from place, so a place looks the same on
        // each checklist. With 60 codes, place 425 gets codes[5] and County 125.
        const int place = int(random() % 600);
        const QString code = codes[place % codes.size()];
        // Dates rise with the checklist number: 1 falls on 2000-01-02 and 5000, which adds 9131
        // days, on 2024-12-31.
        const QDate date = QDate(2000, 1, 1).addDays(qint64(checklist) * 9131 / 5000);
        const QString head = QStringLiteral("S%1").arg(100000000 + checklist);
        const QString rest = QStringLiteral("%1,County %2,L%3,Place %3,%4,%5,%6,07:%7 AM,eBird - Traveling Count,45,1,2.1,,1,,")
                                 .arg(code).arg(place % 300).arg(place).arg(-30.0 + place * 0.01).arg(140.0 + place * 0.01)
                                 .arg(date.toString(Qt::ISODate)).arg(checklist % 60, 2, 10, QLatin1Char('0'));
        const int length = 1 + int(random() % 40);
        QSet<int> seen;
        for (int r = 0; r < length && rows < kDownloadRows; ++r) {
            // The distribution has no upper bound; draws past the end of the list all become its
            // last taxon.
            const int s = std::min<int>(species(random), int(scientific.size()) - 1);
            // A taxon drawn again is skipped without another draw, so a checklist can have fewer
            // rows than length. The first draw is never a repeat, so each checklist adds at least
            // one row and the outer loop ends.
            if (seen.contains(s))
                continue;
            seen.insert(s);
            const bool spuh = random() % 100 == 0;
            // Only the genus is kept: "Turdus merula" becomes "Turdus sp.".
            const QString sci = spuh ? scientific[s].section(u' ', 0, 0) + QStringLiteral(" sp.") : scientific[s];
            const QString name = spuh ? QStringLiteral("%1 sp.").arg(scientific[s].section(u' ', 0, 0)) : common[s];
            // Already quoted as CSV, with inner quotes doubled: it reads back as heard, then seen
            // "well".
            const QString details = random() % 20 == 0 ? QStringLiteral("\"heard, then seen \"\"well\"\"\"") : QString();
            out += QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8\r\n")
                       .arg(head, csvLine({name}), csvLine({sci}))
                       .arg(s)
                       .arg(random() % 5 == 0 ? QStringLiteral("X") : QString::number(1 + random() % 12))
                       .arg(rest, details, QString())
                       .toUtf8();
            ++rows;
        }
    }
    QFile file(path);
    // A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size())
        throw std::runtime_error("cannot write the generated download");
}

} // namespace

void benchEbirdImport(BenchContext& ctx)
{
    // A download already in the folder is used as it stands, so after a change to writeDownload
    // the old file must be deleted before the change is measured.
    const QString csv = ctx.folder + QStringLiteral("MyEBirdData.csv");
    if (!QFile::exists(csv))
        writeDownload(*ctx.db, csv);
    // The copy has a folder of its own because the setup below deletes that folder with everything
    // in it.
    const QString copyFolder = ctx.folder + QStringLiteral("import/");
    const QString copy = copyFolder + QStringLiteral("Master.mdb");
    std::shared_ptr<Database> db;
    int added = 0;
    // Each phase's median too: the backup is the time until the first row is written.
    QList<double> read, plan, backup, write;
    const double ms = ctx.medianMs(
        [&] {
            QElapsedTimer timer;
            timer.start();
            EbirdFile file = readEbirdFile(csv);
            read.append(timer.nsecsElapsed() / 1e6);
            timer.restart();
            const ImportPlan planned = planEbirdImport(*db, std::move(file));
            plan.append(timer.nsecsElapsed() / 1e6);
            timer.restart();
            bool started = false;
            // The first progress call ends the backup phase and restarts the timer, so the write
            // phase runs from there until the import returns. Returning true lets the import go
            // on.
            added = runEbirdImport(*db, planned, [&](int, int) {
                        if (!started) {
                            started = true;
                            backup.append(timer.nsecsElapsed() / 1e6);
                            timer.restart();
                        }
                        return true;
                    }).sightings;
            write.append(timer.nsecsElapsed() / 1e6);
        },
        [&] {
            // The order matters: the last run's database is let go before its folder is deleted,
            // and QFile::copy does not overwrite, so the old copy must be gone first. Without a
            // new copy, a run would meet the sightings the previous one imported.
            db.reset();
            QDir(copyFolder).removeRecursively();
            QDir().mkpath(copyFolder);
            QFile::copy(ctx.databasePath, copy);
            db = Database::open(copy);
        });
    db.reset();
    QDir(copyFolder).removeRecursively();
    // The first run is the uncounted warm-up.
    auto phase = [](QList<double> times) { return formatMs(median(times.mid(1))); };
    // The phase medians are taken one by one, so they need not add up to the total.
    ctx.recordMs(QStringLiteral("import.ebird"), ms,
                 QStringLiteral("[%1 new sightings; read %2, plan %3, backup %4, write %5]")
                     .arg(added)
                     .arg(phase(read), phase(plan), phase(backup), phase(write)));
}
