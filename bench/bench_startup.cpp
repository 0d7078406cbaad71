// Start-up to the main window (sorvi-bench-start, linked as the program is) against a bare
// QMainWindow + QMdiArea program that opens the same file (sorvi-bench-bare, Qt Widgets and
// SQLite only), and the sighting window opened through its menu; all run as fresh processes.
#include "benchcontext.h"
#include "measures.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "app/frmmain.h"
#include "app/frmsplash.h"
#include "common/appstate.h"
#include "startprompter.h"

#include <memory>

namespace {

bool isMainWindow(QWidget* w)
{
    return qobject_cast<FrmMain*>(w) != nullptr;
}

// Drops the file's pages from the page cache, as after a restart: what the user meets
// when opening the sighting window first thing in the day.
void evictFromPageCache(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// One start of program to its "ready" line, or a failed result.
ChildResult startOnce(const BenchContext& ctx, const QString& program, const QString& argument)
{
    return runProgram(QFileInfo(ctx.benchProgram).absolutePath() + u'/' + program, {argument});
}

} // namespace

QString ChildResult::value(const QString& key) const
{
    for (const QString& v : values)
        if (v.startsWith(key + u'='))
            return v.mid(key.size() + 1);
    return QString();
}

ChildResult runProgram(const QString& program, const QStringList& arguments)
{
    ChildResult result;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    child.start(program, arguments);
    QByteArray out;
    while (!out.contains('\n') && child.waitForReadyRead(60000))
        out += child.readAllStandardOutput();
    result.ms = timer.nsecsElapsed() / 1e6;
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
    }
    const QString line = QString::fromUtf8(out.left(out.indexOf('\n')));
    result.ok = line.startsWith(QStringLiteral("ready"));
    if (result.ok)
        result.values = line.split(u' ', Qt::SkipEmptyParts).mid(1);
    else if (line.startsWith(QStringLiteral("failed ")))
        result.message = line.mid(7);
    return result;
}

QString ChildResult::failure() const
{
    return message.isEmpty() ? QStringLiteral("child failed") : QStringLiteral("child failed: ") + message;
}

ChildResult runChild(const BenchContext& ctx, const QString& kind, const QString& path)
{
    return runProgram(ctx.benchProgram, {QStringLiteral("--child"), kind, path});
}

namespace {

// Opens the sighting window through its menu once the main window is drawn, and prints
// "ready" when its bar shows the last row of all: "Record  N of N". The last row may show
// first, while the bar says the count is still coming. The bar is read as it is painted.
class SightingWindowTimer : public QObject {
public:
    explicit SightingWindowTimer(FrmMain* main) : m_main(main) {}

    bool open()
    {
        auto* menu = m_main->findChild<QAction*>(QStringLiteral("mnuSight"));
        if (!menu)
            return false;
        m_before = residentMB();
        qApp->installEventFilter(this);
        m_timer.start();
        menu->trigger();
        return true;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->objectName() == u"navCaption")
            if (auto* caption = qobject_cast<QLabel*>(watched))
                captionPainted(caption->text());
        return false;
    }

private:
    void captionPainted(const QString& text)
    {
        if (m_rowMs < 0 && text.startsWith(QLatin1String("Last record")))
            m_rowMs = m_timer.nsecsElapsed() / 1e6;
        static const QRegularExpression lastRow(QStringLiteral("^Record\\s+(\\d+) of (\\d+)$"));
        const QRegularExpressionMatch m = lastRow.match(text);
        if (!m.hasMatch() || m.captured(1) != m.captured(2))
            return;
        qApp->removeEventFilter(this);
        if (m.captured(2) == u"0") {
            std::printf("failed the sighting window shows no sightings: %s\n", qPrintable(text));
            std::fflush(stdout);
            QCoreApplication::exit(1);
            return;
        }
        const QString rows = m.captured(2);
        // Printed once this paint is over, so the figure holds the whole frame.
        QMetaObject::invokeMethod(
            this,
            [this, rows] {
                const double ms = m_timer.nsecsElapsed() / 1e6;
                std::printf("ready ms=%.1f row=%.1f rss=%.1f delta=%.1f rows=%s\n", ms, m_rowMs < 0 ? ms : m_rowMs,
                            residentMB(), residentMB() - m_before, qPrintable(rows));
                std::fflush(stdout);
                QCoreApplication::quit();
            },
            Qt::QueuedConnection);
    }

    FrmMain* m_main;
    QElapsedTimer m_timer;
    double m_before = 0;
    double m_rowMs = -1;
};

} // namespace

int childSightingWindow(const QString& folder)
{
    QApplication::setApplicationName(QStringLiteral("Sorvi"));
    appState().splashInterval = 0;
    StartPrompter prompts;
    startUp(AppPaths::portable(folder));
    if (prompts.hasMessage())
        return prompts.fail();
    std::unique_ptr<SightingWindowTimer> timer;
    int status = 0;
    afterFirstFrame(isMainWindow, [&](QWidget* main) {
        timer = std::make_unique<SightingWindowTimer>(static_cast<FrmMain*>(main));
        if (!timer->open()) {
            status = 1;
            QCoreApplication::quit();
        }
    });
    const int loop = QCoreApplication::exec();
    // A message while the window opened (a failed read, say) ends the child with it.
    if (prompts.hasMessage())
        return prompts.fail();
    return status ? status : loop;
}

void benchStartup(BenchContext& ctx)
{
    // The two programs take turns, so that a busy moment of the machine falls on both.
    QList<double> bareTimes;
    QList<double> sorviTimes;
    ChildResult bare;
    ChildResult sorvi;
    for (int i = 0; i <= ctx.runs; ++i) {
        bare = startOnce(ctx, QStringLiteral("sorvi-bench-bare"), ctx.databasePath);
        sorvi = startOnce(ctx, QStringLiteral("sorvi-bench-start"), ctx.folder);
        if (!bare.ok || !sorvi.ok)
            break;
        if (i > 0) {   // the first is a warm-up, and makes the day's backup
            bareTimes.append(bare.ms);
            sorviTimes.append(sorvi.ms);
        }
    }
    if (!bare.ok) {
        ctx.recordText(QStringLiteral("start.bare"), bare.failure());
        return;
    }
    const double bareMs = median(bareTimes);
    ctx.recordMs(QStringLiteral("start.bare"), bareMs, QStringLiteral("%1 MB").arg(bare.value(QStringLiteral("rss"))));
    if (!sorvi.ok) {
        ctx.recordText(QStringLiteral("start.sorvi"), sorvi.failure());
        return;
    }
    const double sorviMs = median(sorviTimes);
    // Each start against the bare one just before it: a busy spell of the machine that
    // moves both medians apart shows here as the spread of the pairs.
    QList<double> pairs;
    for (qsizetype i = 0; i < sorviTimes.size(); ++i)
        pairs.append(sorviTimes[i] / bareTimes[i]);
    std::sort(pairs.begin(), pairs.end());
    const qsizetype n = pairs.size();
    const QString spread = n == 0 ? QString()
                                  : QStringLiteral(" (pairs: median %1×, middle half %2-%3×)")
                                        .arg(median(pairs), 0, 'f', 2)
                                        .arg(pairs[n / 4], 0, 'f', 2)
                                        .arg(pairs[(3 * n) / 4], 0, 'f', 2);
    ctx.recordMs(QStringLiteral("start.sorvi"), sorviMs,
                 QStringLiteral("%1× bare%2, %3 MB")
                     .arg(sorviMs / bareMs, 0, 'f', 2)
                     .arg(spread, sorvi.value(QStringLiteral("rss"))));

    // The day's first start copies the database behind the main window: the backups are
    // removed before each run. Timed, as every start, to the window's first frame; the copy
    // begins after it.
    QList<double> dailyTimes;
    for (int i = 0; i < ctx.runs; ++i) {
        QDir(ctx.folder + QStringLiteral("backups")).removeRecursively();
        const ChildResult daily = startOnce(ctx, QStringLiteral("sorvi-bench-start"), ctx.folder);
        if (!daily.ok) {
            ctx.recordText(QStringLiteral("start.daily"), daily.failure());
            return;
        }
        dailyTimes.append(daily.ms);
    }
    const double dailyMs = median(dailyTimes);
    ctx.recordMs(QStringLiteral("start.daily"), dailyMs, QStringLiteral("%1× bare, window up, then a %2 MB file copied behind it")
                                                             .arg(dailyMs / bareMs, 0, 'f', 2)
                                                             .arg(QFileInfo(ctx.databasePath).size() / 1e6, 0, 'f', 0));
}

// Median of runs fresh processes opening the sighting window; cold drops the file from
// the page cache before each. *ms stays negative when a child failed: the cell says why.
QString sightingWindowCell(const BenchContext& ctx, bool cold, double* ms)
{
    QList<double> times, rowTimes;
    ChildResult last;
    for (int i = 0; i < ctx.runs; ++i) {
        if (cold)
            evictFromPageCache(ctx.databasePath);
        last = runChild(ctx, QStringLiteral("sightwindow"), ctx.folder);
        if (!last.ok)
            return last.failure();
        times.append(last.value(QStringLiteral("ms")).toDouble());
        rowTimes.append(last.value(QStringLiteral("row")).toDouble());
    }
    *ms = median(times);
    const QString rows = last.value(QStringLiteral("rows"));
    return QStringLiteral("last row shown at %1 ms; %2 MB (+%3 MB)%4")
        .arg(median(rowTimes), 0, 'f', 0)
        .arg(last.value(QStringLiteral("rss")), last.value(QStringLiteral("delta")),
             rows == QString::number(ctx.sightings) ? QString() : QStringLiteral(" **%1 rows**").arg(rows));
}

void benchSightingWindow(BenchContext& ctx)
{
    for (const bool cold : {true, false}) {
        const QString key = cold ? QStringLiteral("sight.window") : QStringLiteral("sight.window.warm");
        double ms = -1;
        const QString extra = sightingWindowCell(ctx, cold, &ms);
        if (ms < 0)
            ctx.recordText(key, extra);
        else
            ctx.recordMs(key, ms, extra);
    }
}
