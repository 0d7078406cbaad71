// Start-up to the main window, against a bare QMainWindow + QMdiArea program that opens
// the same file; both run as fresh processes of this program.
#include "benchcontext.h"
#include "measures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QProcess>
#include <QWindow>
#include <cstdio>
#include <sqlite3.h>

#include "app/frmmain.h"
#include "app/frmsplash.h"
#include "common/appstate.h"

namespace {

void waitExposed(QWidget& window)
{
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QCoreApplication::processEvents();
}

void printReady()
{
    std::printf("ready rss=%.1f\n", residentMB());
    std::fflush(stdout);
}

QString startupCell(const BenchContext& ctx, const QString& kind, const QString& path, double* ms)
{
    QList<double> times;
    QString rss;
    for (int i = 0; i <= ctx.runs; ++i) {
        const ChildResult r = runChild(ctx, kind, path);
        if (!r.ok)
            return QString();
        if (i > 0)
            times.append(r.ms);
        rss = r.value(QStringLiteral("rss"));
    }
    *ms = median(times);
    return rss;
}

} // namespace

QString ChildResult::value(const QString& key) const
{
    for (const QString& v : values)
        if (v.startsWith(key + u'='))
            return v.mid(key.size() + 1);
    return QString();
}

ChildResult runChild(const BenchContext& ctx, const QString& kind, const QString& path)
{
    ChildResult result;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    child.start(ctx.benchProgram, {QStringLiteral("--child"), kind, path});
    QByteArray out;
    while (!out.contains('\n') && child.waitForReadyRead(60000))
        out += child.readAllStandardOutput();
    result.ms = timer.nsecsElapsed() / 1e6;
    child.waitForFinished(60000);
    const QString line = QString::fromUtf8(out.left(out.indexOf('\n')));
    result.ok = line.startsWith(QStringLiteral("ready"));
    result.values = line.split(u' ', Qt::SkipEmptyParts).mid(1);
    return result;
}

int childBareStartup(const QString& databasePath)
{
    QMainWindow window;
    auto* mdi = new QMdiArea(&window);
    window.setCentralWidget(mdi);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(databasePath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return 1;
    // Reading the schema is part of opening it.
    sqlite3_exec(db, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    waitExposed(window);
    printReady();
    sqlite3_close(db);
    return 0;
}

int childStartup(const QString& folder)
{
    // As main() does, with the splash interval tests use.
    QApplication::setApplicationName(QStringLiteral("Sorvi"));
    appState().splashInterval = 0;
    startUp(AppPaths::portable(folder));
    for (;;) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<FrmMain*>(w) && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed()) {
                QCoreApplication::processEvents();
                printReady();
                return 0;
            }
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
}

void benchStartup(BenchContext& ctx)
{
    double bare = 0;
    const QString bareRss = startupCell(ctx, QStringLiteral("bare"), ctx.databasePath, &bare);
    if (bareRss.isEmpty()) {
        ctx.recordText(QStringLiteral("start.bare"), QStringLiteral("child failed"));
        return;
    }
    ctx.recordMs(QStringLiteral("start.bare"), bare, QStringLiteral("%1 MB").arg(bareRss));
    double sorvi = 0;
    const QString rss = startupCell(ctx, QStringLiteral("startup"), ctx.folder, &sorvi);
    if (rss.isEmpty())
        ctx.recordText(QStringLiteral("start.sorvi"), QStringLiteral("child failed"));
    else
        ctx.recordMs(QStringLiteral("start.sorvi"), sorvi,
                     QStringLiteral("%1× bare, %2 MB").arg(sorvi / bare, 0, 'f', 2).arg(rss));
}
