#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>

class Database;
class QWidget;

// The figures of one benchmark run: rows of the table by key, one cell per database size.
class ResultTable {
public:
    struct Row {
        QString key;
        QString label;
        QString budget;
    };
    void addRow(const QString& key, const QString& label, const QString& budget);
    void setCell(const QString& key, int column, const QString& text);
    // A markdown table with one column per size.
    QString markdown(const QStringList& columnHeadings) const;

private:
    QList<Row> m_rows;
    QMap<QString, QMap<int, QString>> m_cells;
};

// What a measurement gets: the database of one size, the run count and the reference.
struct BenchContext {
    int column = 0;                  // index of the size in the table
    int sightings = 0;
    QString databasePath;            // the generated Master.mdb
    QString folder;                  // its folder, with "/" at the end (appFolder)
    std::shared_ptr<Database> db;    // opened through Sorvi's data layer
    int runs = 5;
    double referenceMs = 0;          // raw scan of the same table, median
    QString benchProgram;            // this program, for child-process measurements
    ResultTable* table = nullptr;

    // Median wall time of op over runs (after one uncounted warm-up); before runs ahead
    // of each op, untimed.
    double medianMs(const std::function<void()>& op, const std::function<void()>& before = {}) const;
    // Records a time with its ratio to the reference scan; extra follows in the cell.
    void recordMs(const QString& key, double ms, const QString& extra = QString()) const;
    void recordText(const QString& key, const QString& text) const;
};

double median(QList<double> values);
// Child processes report through their "ready" line; this keeps only failures on stderr,
// so the offscreen platform's chatter does not clutter the table's output.
void installQuietMessages();
// Calls ready(window) once, when the first top-level widget that isWanted accepts has had
// its first frame painted on an exposed window: queued behind that paint, so the whole
// frame is drawn and handed to the window system. Nothing is polled; the event loop runs.
void afterFirstFrame(std::function<bool(QWidget*)> isWanted, std::function<void(QWidget*)> ready);
// This process's resident and peak resident memory in MB (Linux /proc).
double residentMB();
double peakResidentMB();
// "12.3 ms", "850 us", "1.52 s".
QString formatMs(double ms);
