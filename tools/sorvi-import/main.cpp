// sorvi-import: brings records into a Sorvi database and takes them out, without a window.
// Each job is one option; the first given runs.
#include "exchange/ebirdexport.h"
#include "exchange/ebirdfile.h"
#include "exchange/ebirdimport.h"
#include "exchange/exchangeerror.h"

#include "data/database.h"
#include "data/errors.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

namespace {

void print(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
}

void printError(const QString& message)
{
    std::fputs((message + u'\n').toLocal8Bit().constData(), stderr);
}

struct Options {
    QCommandLineOption db{QStringLiteral("db"), QStringLiteral("The Sorvi database (Master.mdb)."), QStringLiteral("FILE")};
    QCommandLineOption ebird{QStringLiteral("ebird"), QStringLiteral("Import an eBird \"Download My Data\" CSV."),
                             QStringLiteral("CSV")};
    QCommandLineOption exportEbird{QStringLiteral("export-ebird"),
                                   QStringLiteral("Write every sighting in eBird's record format for upload."),
                                   QStringLiteral("OUT")};
    QCommandLineOption undoImport{QStringLiteral("undo-last-import"),
                                  QStringLiteral("Remove the sightings and list entries of the last eBird import.")};
    QCommandLineOption dryRun{QStringLiteral("dry-run"), QStringLiteral("Print what an import would do; write nothing.")};
};

int importEbird(Database& db, const QString& csv, bool dryRun)
{
    const ImportPlan plan = planEbirdImport(db, readEbirdFile(csv));
    print(plan.description());
    if (dryRun) {
        print(QStringLiteral("Dry run: nothing written.\n"));
        return 0;
    }
    const ImportResult result = runEbirdImport(db, plan);
    print(QStringLiteral("Imported %1 sightings; %2 list entries added.\n").arg(result.sightings).arg(result.entries));
    return 0;
}

int exportEbird(Database& db, const QString& out)
{
    const int rows = exportEbirdRecords(db, out);
    print(QStringLiteral("Wrote %1 sightings to %2.\n").arg(rows).arg(out));
    return 0;
}

int undoImport(Database& db)
{
    const UndoResult undone = undoLastEbirdImport(db);
    print(QStringLiteral("Removed the import of %1: %2 sightings, %3 list entries.\n")
              .arg(undone.fileName).arg(undone.sightings).arg(undone.entries));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sorvi-import"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Brings records into a Sorvi database and takes them out."));
    parser.addHelpOption();
    Options o;
    parser.addOptions({o.db, o.ebird, o.exportEbird, o.undoImport, o.dryRun});
    parser.process(app);

    const int jobs = int(parser.isSet(o.ebird)) + int(parser.isSet(o.exportEbird)) + int(parser.isSet(o.undoImport));
    if (!parser.isSet(o.db) || jobs != 1) {
        printError(QStringLiteral("sorvi-import: give --db FILE and one of --ebird, --export-ebird, --undo-last-import."));
        printError(parser.helpText());
        return 2;
    }
    try {
        const auto db = Database::open(parser.value(o.db));
        if (parser.isSet(o.ebird))
            return importEbird(*db, parser.value(o.ebird), parser.isSet(o.dryRun));
        if (parser.isSet(o.exportEbird))
            return exportEbird(*db, parser.value(o.exportEbird));
        return undoImport(*db);
    } catch (const ExchangeError& e) {
        printError(e.message());
    } catch (const SorviError& e) {
        printError(e.message());
    }
    return 1;
}
