#pragma once

#include <QString>
#include <QStringList>

struct BenchContext;
class ReportObject;
class ReportPreview;

// Each measurement group fills its rows of the table for one database size. A group is
// compiled only once the area it measures exists (see CMakeLists.txt).
void benchFirstSightings(BenchContext& ctx);    // lifelists
void benchChecklistMarks(BenchContext& ctx);    // lifelists
void benchSightingView(BenchContext& ctx);      // common (+ data)
void benchFilterApply(BenchContext& ctx);       // sightings
void benchSightingCommands(BenchContext& ctx);  // sightings
void benchReports(BenchContext& ctx);           // reports
void benchStartup(BenchContext& ctx);           // app; the bare program always
void benchSightingWindow(BenchContext& ctx);    // app
void benchNamesWindow(BenchContext& ctx);       // lists
void benchChecklistWindow(BenchContext& ctx);   // checklists
void benchStats(BenchContext& ctx);             // stats
void benchEbirdImport(BenchContext& ctx);       // exchange
void benchLongWork(BenchContext& ctx);          // exchange, reports

// Runs report and waits for its preview to be on screen (reports).
ReportPreview* showPreview(ReportObject& report);

// Child processes, for figures that need a fresh process (start-up, resident memory).
// Each prints one line "ready key=value ..." on stdout and returns the exit code.
int childSightingView(const QString& databasePath);
int childReport(const QString& folder);
int childSightingWindow(const QString& folder);

// Runs program with arguments; returns ms from start to its "ready" line and the line's
// values. Empty values when the child failed; a child that stopped at a message says
// "failed <message>" instead. runChild runs this program as "--child kind path".
struct ChildResult {
    double ms = 0;
    QStringList values;   // "rss=41.2" ...
    bool ok = false;
    QString message;      // why it failed, when it said
    QString value(const QString& key) const;
    // The table's cell for a failed child: "child failed", with its message if any.
    QString failure() const;
};
ChildResult runProgram(const QString& program, const QStringList& arguments);
ChildResult runChild(const BenchContext& ctx, const QString& kind, const QString& path);
