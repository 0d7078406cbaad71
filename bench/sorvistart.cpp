// sorvi-bench-start: Sorvi's start-up as main() runs it, linked as the program is (so the
// loader does the same work), with the splash interval 0. Prints "ready rss=..." once the
// main window is exposed.
#include "benchcontext.h"

#include "app/frmmain.h"
#include "app/frmsplash.h"
#include "app/sorviapplication.h"
#include "common/appstate.h"

#include <QWindow>
#include <cstdio>


int main(int argc, char* argv[])
{
    installQuietMessages();
    SorviApplication app(argc, argv);
    if (argc != 2)
        return 2;
    QCoreApplication::setApplicationName(QStringLiteral("Sorvi"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SORVI_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("sorvi"));
    appState().splashInterval = 0;
    startUp(AppPaths::portable(QString::fromLocal8Bit(argv[1])));
    for (;;) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<FrmMain*>(w) && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed()) {
                QCoreApplication::processEvents();
                std::printf("ready rss=%.1f\n", residentMB());
                std::fflush(stdout);
                // Closed as the user closes it: the database and its lock are let go.
                w->close();
                delete w;
                return 0;
            }
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
}
