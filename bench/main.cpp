// sorvi-bench: generates databases of 10^4, 10^5 and 10^6 sightings and prints one table
// of medians, each time also as a ratio to a raw sqlite3 scan of the same table measured
// in the same run. Figures only: nothing here passes or fails.
#include "benchcontext.h"
#include "generator.h"
#include "measures.h"

#include "common/appstate.h"
#include "common/prompter.h"
#include "data/database.h"
#include "data/errors.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <sqlite3.h>

namespace {

// Runs groups of measurements over one generated database per sighting count and prints the
// medians as a markdown table with one column per count. For each count it makes or reuses the
// database, times a raw scan as the reference, opens the database into the application state, then
// hands a BenchContext to the groups in turn. String keys tie the parts together: rows are added
// to the table before the loop, and cells are set later by key and column. Started as "--child
// kind path", the program runs one child measurement instead and ends before reading its options.
struct Row {
    const char* key;
    const char* label;
    const char* budget;
};

// A measurement group: its rows and its function.
struct Group {
    // Called once per database size. The keys in rows have to match those the function fills,
    // since main uses the same keys to mark the cells when the function throws.
    void (*run)(BenchContext&);
    QList<Row> rows;
};

// The order here is both the order of the table's rows and the order in which the groups run. A
// group's first key also serves as its name in the progress lines and for --only: "--only mark"
// picks the first group, while "--only summary" picks none, because the summary rows sit in a
// group whose first key is "unsighted.nam".
QList<Group> groups()
{
    // Labels and budgets hold characters outside ASCII, such as ≤ and ×, so main reads them as
    // UTF-8; keys must stay plain ASCII, as they are read as Latin-1.
    return {
        {&benchFirstSightings,
         {{"mark.world.set", "World life: clear + mark + commit, index seeks, same list again", "≤ 1.0× at 10^6"},
          {"mark.world.replace", "World life: marks replaced + commit, after the country year list", "≤ 1.0× at 10^6"},
          {"mark.world.again", "World life: marks replaced + commit, same list again", ""},
          {"mark.world.walk", "World life: clear + mark + commit, one-pass walk", "(oracle)"},
          {"mark.nam.set", "USA/Canada life, clear + mark, same list again", ""},
          {"mark.nam.replace", "USA/Canada life, marks replaced, after World life", ""},
          {"mark.nam.again", "USA/Canada life, marks replaced, same list again", ""},
          {"mark.nam.walk", "USA/Canada life, one-pass walk", "(oracle)"},
          {"mark.year.set", "Country year list (USA, 2010), clear + mark, same list again", "≤ 0.3× at 10^6"},
          {"mark.year.replace", "Country year list (USA, 2010), marks replaced, after World life", "≤ 0.3× at 10^6"},
          {"mark.year.again", "Country year list (USA, 2010), marks replaced, same list again", ""},
          {"mark.year.walk", "Country year list (USA, 2010), one-pass walk", "(oracle)"}}},
        {&benchChecklistMarks,
         {{"unsighted.nam", "Unsighted marking, USA/Canada life (NAM)", ""},
          {"unsighted.per", "Unsighted marking, Peru 2010 (PER)", ""},
          {"summary.nam", "Summary marking, USA/Canada life (~half the rows), after World life", "≤ 0.5 s"},
          {"summary.nam.again", "Summary marking, USA/Canada life, same summary again", ""},
          {"summary.worldyear", "Summary marking, World 2010, after World life", "≤ 0.5 s"},
          {"summary.worldyear.again", "Summary marking, World 2010, same summary again", ""}}},
        {&benchSightingView,
         {{"view.open", "Sighting view: open to last row, exact count", "≤ 0.3 s at 10^6"},
          {"view.rss", "Sighting view: resident memory (fresh process)", "≤ 120 MB"},
          {"view.move", "Sighting view: one row by the navigation bar", "≤ 1 ms"}}},
        {&benchFilterApply,
         {{"filter.country", "Filter Apply, Country = Peru, sort Date, to first row", "≤ 0.2 s at 10^6"},
          {"filter.date", "Filter Apply, Date >= 01/01/2024, sort Date, to first row", "≤ 0.2 s at 10^6"}}},
        {&benchSightingCommands,
         {{"cmd.find.note.none", "Find Record: Note = a note no sighting has, First", "≤ 0.3 s at 10^6"},
          {"cmd.find.note.next", "Find Record: Note = a note of one sighting in 500, Next", "≤ 0.3 s at 10^6"},
          {"cmd.find.name.next", "Find Record: Name = the most sighted bird, Next", "≤ 0.3 s at 10^6"},
          {"cmd.filter.two", "Filter Apply, Country = USA and Date >= 01/01/2020, sort Site, Date, to the last row", "≤ 0.3 s at 10^6"},
          {"cmd.filter.sortname", "Filter Apply, no condition, sort Name, Date, to the last row", "≤ 0.3 s at 10^6"},
          {"cmd.filter.sortcountry", "Filter Apply, no condition, sort Country, Site, to the last row", "≤ 0.3 s at 10^6"},
          {"cmd.drill.usa", "Statistics: the USA bar's sightings (42% of them) in the sighting window, to the last row", "≤ 0.3 s at 10^6"},
          {"cmd.filter.usa", "Filter Apply, Country = USA, sort Date, to the last row", "≤ 0.3 s at 10^6"}}},
        {&benchReports,
         {{"report.preview", "Report: first preview page of 100,000 rows", "≤ 0.3 s"},
          {"report.world", "Report: World life list (Mark = 'T'), Show to the first preview page", "≤ 0.3 s"},
          {"report.summary.world", "Report: World life summary, Show to the first preview page", "≤ 0.3 s"},
          {"report.summary.nam", "Report: USA/Canada life summary, marking + Show to the first page", "≤ 0.3 s"},
          {"report.summary.country", "Report: Country life summary (USA), Show to the first preview page", "≤ 0.3 s"},
          {"report.summary.state", "Report: State/Province life summary (the most sighted), Show to the first preview page", "≤ 0.3 s"},
          {"report.summary.county", "Report: County/District life summary (the most sighted), Show to the first preview page", "≤ 0.3 s"},
          {"report.summary.worldyear", "Report: World 2010 summary, marking + Show to the first page", "≤ 0.3 s"},
          {"report.pdf", "Report: PDF export of 100,000 rows", "≥ 20,000 rows/s"},
          {"report.rss", "Report: peak memory (fresh process)", ""}}},
        {&benchStartup,
         {{"start.sorvi", "Start-up to main window, splash 0 (fresh process)", "≤ 1.3× bare"},
          {"start.bare", "Bare QMainWindow + QMdiArea with the same menu titles and toolbar texts, opening the file", "(about 50 ms)"},
          {"start.daily", "Start-up, the day's first (its backup copy made), splash 0", ""}}},
        {&benchSightingWindow,
         {{"sight.window", "Sighting window through its menu, fresh process, cold file, to \"Record  N of N\"",
           "≤ 0.3 s and ≤ 120 MB"},
          {"sight.window.warm", "Sighting window through its menu, fresh process, file in the page cache", ""}}},
        {&benchNamesWindow,
         {{"win.names", "Bird names window opening (11,131 birds)", ""}}},
        {&benchStats,
         {{"stats.open", "Statistics window opening on World (every view's numbers, charts built)", "≤ 0.3 s at 10^6"},
          {"stats.nam", "Statistics: USA/Canada chosen", "≤ 0.3 s at 10^6"},
          {"stats.country", "Statistics: Country USA chosen (42% of the sightings)", "≤ 0.3 s at 10^6"},
          {"stats.peru", "Statistics: Country Peru chosen (3% of the sightings)", "≤ 0.3 s at 10^6"},
          {"stats.views", "Statistics: a view shown (tab switch and paint), the slowest of the three", "≤ 0.3 s at 10^6"},
          {"stats.numbers", "Statistics: the numbers of World alone, without the window", ""},
          {"stats.lifers", "Statistics: the first sightings of a year's new species, for the drill-down (World, the first year)", ""}}},
        {&benchChecklistWindow,
         {{"win.checklist", "Checklist maintenance opening (11,131 birds)", ""},
          {"win.checklist.open", "Checklist maintenance: open the PER checklist", ""}}},
        {&benchEbirdImport,
         {{"import.ebird", "eBird import of a 100,000-row download: read, plan, backup, write", "≤ 2 s"}}},
        {&benchLongWork,
         {{"long.backup", "Back Up Now: the copy of the whole file", ""},
          {"long.ebird", "eBird export of every sighting", ""},
          {"long.report", "Sighting report of every sighting: rows selected and ordered", ""},
          {"long.preview", "Sighting report of every sighting: Show to the first preview page", "≤ 0.3 s"},
          {"long.csv", "Sighting report of every sighting written as CSV", ""}}},
    };
}

// Answers every message box with OK and keeps the first text, so no box blocks a run.
class QuietPrompter : public Prompter {
public:
    PromptAnswer ask(const QString& text, const QString& title, PromptIcon, PromptButtons, QWidget*) override
    {
        // Goes to stderr like the progress lines, so that stdout carries nothing but the finished
        // table and can be redirected.
        std::fprintf(stderr, "  message box: %s - %s\n", qPrintable(title), qPrintable(text));
        return PromptAnswer::Ok;
    }
    void beep() override {}
};

void progress(const QString& text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    std::fflush(stderr);
}

// Uses its own read-only connection, opened before and closed after the timing, so a run covers
// preparing the statement, stepping through the whole table and finalizing, but not opening the
// file.
double referenceScanMs(BenchContext& ctx)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(ctx.databasePath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // Adding up what is read gives the column reads a visible use, and the test at the end makes
    // the result depend on the sum. A scan that read nothing leaves it 0 and gives 0 ms.
    long long sink = 0;
    const double ms = ctx.medianMs([&] {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT Sighting_ID, Bird_ID, Date FROM Sightings", -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            sink += sqlite3_column_int64(stmt, 0) + sqlite3_column_int(stmt, 1) + sqlite3_column_bytes(stmt, 2);
        sqlite3_finalize(stmt);
    });
    sqlite3_close(db);
    return sink ? ms : 0;
}

// The largest databases run fewer times: their figures vary less and take longest.
int runsFor(int sightings, int requested)
{
    // With 5 requested, 10^6 sightings get 3 runs and smaller databases 5; with 7 requested they
    // get 5 and 7. The inner max stops the reduction at 3, the min keeps a request of 2 at 2, and
    // the outer max turns 0 or a value that is not a number into one run.
    return sightings >= 1000000 ? std::max(1, std::min(requested, std::max(3, requested - 2))) : std::max(1, requested);
}

// Gives a power of ten as an exponent and leaves other counts as digits. For 100000 the loop
// strips five zeros and "1" plus five zeros equals the number, so the heading is 10^5. For 25000
// it strips three, "1000" differs from "25000", and the plain number is used.
QString sizeHeading(int n)
{
    int exponent = 0;
    for (int v = n; v >= 10 && v % 10 == 0; v /= 10)
        ++exponent;
    return QString::number(n) == QStringLiteral("1") + QString(exponent, u'0')
               ? QStringLiteral("10^%1").arg(exponent)
               : QString::number(n);
}

// Takes the first "model name" line, as the file repeats it for each logical processor. Where the
// file does not exist or has no such line, the architecture's name stands in.
QString cpuModel()
{
    QFile f(QStringLiteral("/proc/cpuinfo"));
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("model name"))
                return QString::fromUtf8(line.mid(line.indexOf(':') + 1).trimmed());
    return QSysInfo::currentCpuArchitecture();
}

// Writes the figures into file between the markers "<!-- figures -->" and "<!-- /figures -->",
// keeping the notes around them; a file without the markers gets just the figures.
bool writeResults(const QString& path, const QString& figures)
{
    // The opening marker includes its line break and the closing one does not, so the figures
    // start on a line of their own and whatever follows the closing marker is kept as it was.
    const QString open = QStringLiteral("<!-- figures -->\n");
    const QString close = QStringLiteral("<!-- /figures -->");
    QString text;
    QFile in(path);
    if (in.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(in.readAll());
    // Closed before the same path is opened again for writing. A file that does not exist yet
    // leaves text empty, which leads to the branch that writes both markers anew.
    in.close();
    const qsizetype from = text.indexOf(open);
    const qsizetype to = text.indexOf(close);
    // Both markers are needed, in this order. left() keeps everything up to and including the
    // opening marker and mid() everything from the closing one, so the old figures between them
    // drop out and the next run finds the markers again.
    if (from >= 0 && to > from)
        text = text.left(from + open.size()) + figures + text.mid(to);
    else
        text = open + figures + close + u'\n';
    QFile out(path);
    // The comparison is in UTF-8 bytes, not in the string's length, because ≤ or × takes more than
    // one byte. A short write counts as a failure.
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(text.toUtf8()) == text.toUtf8().size();
}

// The path means different things by kind: the database file for "view", the program folder for
// "report" and "sightwindow". The result becomes the process's exit code; 2 stands for an unknown
// kind, apart from the 1 that main returns for a SorviError.
int runChildMode(const QString& kind, const QString& path)
{
    if (kind == u"view")
        return childSightingView(path);
    if (kind == u"report")
        return childReport(path);
    if (kind == u"sightwindow")
        return childSightingWindow(path);
    return 2;
}

} // namespace

// Returns 0 once the table is out. A SorviError inside a group only marks that group's cells and
// the run goes on; an exception elsewhere in a size's work, or results that cannot be written to
// the file, gives 1.
int main(int argc, char* argv[])
{
    // Has to be set before the QApplication is constructed, which picks its platform plugin then.
    // A platform chosen by the caller is left alone, so the benchmarks can also be run on a real
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A private runtime folder keeps Qt quiet; the children inherit it.
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid()) {
        // The XDG runtime folder must be open to its owner only; Qt checks the permissions and
        // warns otherwise.
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }
    // Looks at the raw arguments, since this must be known before the application object exists.
    // Four entries are the program, "--child", the kind and the path.
    const bool child = argc == 4 && qstrcmp(argv[1], "--child") == 0;
    if (child)
        installQuietMessages();
    QApplication app(argc, argv);
    QuietPrompter quiet;
    // Installed ahead of the child branch, so a child process also starts with a prompter that
    // does not wait for a click.
    setPrompter(&quiet);

    const QStringList args = QCoreApplication::arguments();
    if (child) {
        try {
            return runChildMode(args.at(2), args.at(3));
        } catch (const SorviError& e) {
            std::fprintf(stderr, "child %s: %s\n", qPrintable(args.at(2)), qPrintable(e.message()));
            return 1;
        }
    }

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Sorvi's benchmarks: one table of medians."));
    parser.addHelpOption();
    const QCommandLineOption quick(QStringLiteral("quick"), QStringLiteral("Only 10^4 and 10^5 sightings."));
    const QCommandLineOption sizes(QStringLiteral("sizes"), QStringLiteral("Sighting counts, comma separated."),
                                   QStringLiteral("list"), QStringLiteral("10000,100000,1000000"));
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("Timed runs per figure (median)."),
                                  QStringLiteral("n"), QStringLiteral("5"));
    const QCommandLineOption starter(QStringLiteral("starter"), QStringLiteral("Starter bird lists."),
                                     QStringLiteral("folder"), QStringLiteral(SORVI_STARTER_DIR));
    const QCommandLineOption write(QStringLiteral("write"), QStringLiteral("Also write the table to file (markdown)."),
                                   QStringLiteral("file"));
    const QCommandLineOption keep(QStringLiteral("keep"),
                                  QStringLiteral("Keep the generated databases in folder and reuse them."),
                                  QStringLiteral("folder"));
    const QCommandLineOption only(QStringLiteral("only"),
                                  QStringLiteral("Only the measurement groups whose first key starts with prefix."),
                                  QStringLiteral("prefix"));
    parser.addOptions({quick, sizes, runs, starter, write, keep, only});
    // Ends the program itself for --help and for an option it does not know, so the code below
    // sees only a line that parsed.
    parser.process(app);

    QList<int> counts;
    // Entries that are not positive whole numbers are dropped without a message: "10000,x,500"
    // leaves 10000 and 500, and "10^4" leaves nothing because toInt() gives 0 for it.
    for (const QString& s : parser.value(sizes).split(u',', Qt::SkipEmptyParts))
        if (s.toInt() > 0)
            counts.append(s.toInt());
    // Replaces the list, so --quick wins when --sizes is given as well.
    if (parser.isSet(quick))
        counts = {10000, 100000};

    // Lives until main returns and then removes its folder with everything in it. With --keep the
    // databases go to the given folder instead.
    QTemporaryDir temp;
    ResultTable table;
    QStringList headings;
    // These two rows belong to no group, so they head the table and stay there whatever --only
    // leaves out.
    table.addRow(QStringLiteral("reference"), QStringLiteral("**Reference: raw sqlite3 scan of Sighting_ID, Bird_ID, Date**"),
                 QStringLiteral("(about 0.3 s at 10^6)"));
    table.addRow(QStringLiteral("generate"), QStringLiteral("Generating the database (one transaction)"), QString());
    QList<Group> all = groups();
    // The filter works on whole groups and runs before the rows are added, so a group left out has
    // neither rows nor run time. A prefix that matches no group still gives the reference and
    // generate rows.
    if (parser.isSet(only))
        all.removeIf([&](const Group& g) { return !QString::fromLatin1(g.rows.first().key).startsWith(parser.value(only)); });
    for (const Group& g : all) {
        for (const Row& r : g.rows)
            table.addRow(QString::fromLatin1(r.key), QString::fromUtf8(r.label), QString::fromUtf8(r.budget));
    }

    // The index is the table column, and headings grows by one in each pass, so cells and headings
    // stay aligned.
    for (int column = 0; column < counts.size(); ++column) {
        const int n = counts[column];
        headings.append(sizeHeading(n));
        const QString base = parser.isSet(keep) ? parser.value(keep) : temp.path();
        // Each count has its own folder, such as db10000, so kept databases of different sizes do
        // not overwrite each other. The closing slash is needed because file names are appended to
        // this string directly.
        const QString folder = QDir(base).absoluteFilePath(QStringLiteral("db%1").arg(n)) + u'/';
        QDir().mkpath(folder);
        // Made anew for each size, so no reference time or database handle carries over from the
        // size before.
        BenchContext ctx;
        ctx.column = column;
        ctx.sightings = n;
        ctx.folder = folder;
        ctx.databasePath = folder + QStringLiteral("Master.mdb");
        ctx.runs = runsFor(n, parser.value(runs).toInt());
        ctx.benchProgram = QCoreApplication::applicationFilePath();
        ctx.table = &table;
        try {
            // Only the file's existence decides. After a change to the generator, a database kept
            // with --keep must be deleted by hand to be made again. The test also keeps
            // generateDatabase's rule that its path must not exist.
            if (QFile::exists(ctx.databasePath)) {
                table.setCell(QStringLiteral("generate"), column, QStringLiteral("(kept from before)"));
            } else {
                progress(QStringLiteral("%1 sightings: generating").arg(n));
                const GeneratedDatabase generated = generateDatabase(
                    ctx.databasePath, n, parser.value(starter));
                table.setCell(QStringLiteral("generate"), column,
                              QStringLiteral("%1 s [%2 birds]").arg(generated.seconds, 0, 'f', 2).arg(generated.distinctBirds));
            }
            // The program folder has every template, as the build writes it.
            const QDir templates(QStringLiteral(SORVI_TEMPLATES_DIR));
            for (const QString& name : templates.entryList({QStringLiteral("*.rpt")}, QDir::Files)) {
                // QFile::copy() does not overwrite, so without this a kept folder would go on
                // using the templates of an earlier run.
                QFile::remove(folder + name);
                QFile::copy(templates.filePath(name), folder + name);
            }
            // Comes before the groups, which get it in ctx for their ratios, and before the
            // application opens the file, so the scan's connection is closed again by then.
            ctx.referenceMs = referenceScanMs(ctx);
            // Rows per millisecond are thousands of rows per second, so a further division by 1000
            // gives millions: 1,000,000 rows in 250 ms is 4000 per ms, shown as 4.00 M rows/s.
            table.setCell(QStringLiteral("reference"), column,
                          QStringLiteral("**%1** (%2 M rows/s)").arg(formatMs(ctx.referenceMs))
                              .arg(n / ctx.referenceMs / 1000.0, 0, 'f', 2));
            ctx.db = Database::open(ctx.databasePath);
            AppState& state = appState();
            // The state is one object shared by all sizes. It gets its start values again first,
            // and the paths, database and splash interval of this size are put in after that.
            setStartValues(state);
            setPaths(state, AppPaths::portable(folder));
            state.appDatabase = ctx.db;
            state.splashInterval = 0;
            // The groups share one open database and one application state, so a group may find
            // what an earlier one left there. Changing their order, or running one alone with
            // --only, can change what a measurement starts from.
            for (const Group& g : all) {
                progress(QStringLiteral("%1 sightings: %2").arg(n).arg(QString::fromLatin1(g.rows.first().key)));
                try {
                    g.run(ctx);
                } catch (const SorviError& e) {
                    // Marks every row of the group, including those measured before the throw, so
                    // the column shows plainly that the group did not finish.
                    for (const Row& r : g.rows)
                        table.setCell(QString::fromLatin1(r.key), column, QStringLiteral("failed: ") + e.message());
                }
            }
            // The state lets go of the database before it is closed, so nothing reached through
            // appState() holds a closed one between two sizes.
            state.appDatabase.reset();
            ctx.db->close();
            ctx.db.reset();
        } catch (const std::exception& e) {
            // Ends the whole run: the table is printed only after the last size, so the columns
            // already measured are not shown.
            progress(QStringLiteral("failed: %1").arg(QString::fromUtf8(e.what())));
            return 1;
        }
        // Frees the disk space before the next, larger database is generated, rather than when the
        // temporary folder goes at the end.
        if (!parser.isSet(keep))
            QFile::remove(ctx.databasePath);
    }

    const QString markdown = table.markdown(headings);
    // The run counts come from runsFor() itself, with 1 and 1000000 as sample sizes, so the text
    // follows its rule: the default of 5 reads "5 runs (3 from 10^6 on)".
    const QString header = QStringLiteral("Sorvi benchmarks, %1, %2 cores (%3), Qt %4, SQLite %5. "
                                          "Medians of %6 runs (%7 from 10^6 on), after one warm-up run; "
                                          "(n×) is the ratio to the reference scan of the same size.\n\n")
                               .arg(QDate::currentDate().toString(Qt::ISODate))
                               .arg(QThread::idealThreadCount())
                               .arg(cpuModel(), QString::fromLatin1(qVersion()), QString::fromLatin1(sqlite3_libversion()))
                               .arg(runsFor(1, parser.value(runs).toInt()))
                               .arg(runsFor(1000000, parser.value(runs).toInt()));
    std::printf("\n%s%s", qPrintable(header), qPrintable(markdown));
    // The table is already on stdout here, so a file that cannot be written costs the exit status
    // but not the figures.
    if (parser.isSet(write) && !writeResults(parser.value(write), header + markdown)) {
        progress(QStringLiteral("cannot write %1").arg(parser.value(write)));
        return 1;
    }
    return 0;
}
