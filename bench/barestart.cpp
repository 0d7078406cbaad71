// sorvi-bench-bare: the yardstick for start-up. A bare QMainWindow + QMdiArea with the
// main window's menu titles and toolbar texts (so the font's first use is in both) that
// opens the database; it links Qt Widgets and SQLite only, so its loader work is that of
// any small Qt program. Prints "ready rss=..." once the window is exposed.
#include "benchcontext.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QToolBar>
#include <QWindow>
#include <cstdio>

#include <sqlite3.h>

int main(int argc, char* argv[])
{
    installQuietMessages();
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    QMainWindow window;
    auto* mdi = new QMdiArea(&window);
    window.setCentralWidget(mdi);
    for (const char* title : {"&File", "&Entries", "&Reports", "&Help"})
        window.menuBar()->addMenu(QString::fromLatin1(title));
    QToolBar* toolbar = window.addToolBar(QStringLiteral("Toolbar1"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (const char* text : {"Sightings", "Checklists", "Detailed", "Summary", "Statistics"})
        toolbar->addAction(QString::fromLatin1(text));
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return 1;
    // Reading the schema is part of opening it.
    sqlite3_exec(db, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QCoreApplication::processEvents();
    std::printf("ready rss=%.1f\n", residentMB());
    std::fflush(stdout);
    sqlite3_close(db);
    return 0;
}
