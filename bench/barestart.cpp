// sorvi-bench-bare: the yardstick for start-up. A bare QMainWindow + QMdiArea with the
// main window's menu titles and toolbar texts (so the font's first use is in both) that
// opens the database and is shown maximised, as the main window is; it links Qt Widgets
// and SQLite only, so its loader work is that of any small Qt program. Prints
// "ready rss=..." once its first frame is painted, as sorvi-bench-start does.
#include "benchcontext.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QToolBar>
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
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::printf("failed %s\n", sqlite3_errmsg(db));
        return 1;
    }
    // Reading the schema is part of opening it.
    sqlite3_exec(db, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    afterFirstFrame([&window](QWidget* w) { return w == &window; },
                    [](QWidget*) {
                        std::printf("ready rss=%.1f\n", residentMB());
                        std::fflush(stdout);
                        QCoreApplication::quit();
                    });
    window.showMaximized();
    const int status = QCoreApplication::exec();
    sqlite3_close(db);
    return status;
}
