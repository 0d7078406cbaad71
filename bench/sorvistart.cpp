// sorvi-bench-start: Sorvi's start-up as main() runs it, linked as the program is (so the
// loader does the same work), with the splash interval 0. Prints "ready rss=..." once the
// main window's first frame is painted, or "failed <message>" if start-up showed one. A
// day's first start prints it before today's copy, made behind the window, is done, and
// ends once it is.
#include "benchcontext.h"
#include "startprompter.h"

#include "app/dailybackup.h"
#include "app/frmmain.h"
#include "app/frmsplash.h"
#include "app/sorviapplication.h"
#include "common/appstate.h"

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
    StartPrompter prompts;
    startUp(AppPaths::portable(QString::fromLocal8Bit(argv[1])));
    if (prompts.hasMessage())
        return prompts.fail();
    afterFirstFrame([](QWidget* w) { return qobject_cast<FrmMain*>(w) != nullptr; },
                    [](QWidget* main) {
                        std::printf("ready rss=%.1f\n", residentMB());
                        std::fflush(stdout);
                        // Closed as the user closes it: the database and its lock are let go.
                        // Today's copy, made behind the window, is let finish first, so the
                        // next start is an ordinary one.
                        const auto close = [main] {
                            main->close();
                            QCoreApplication::quit();
                        };
                        if (DailyBackup::instance().isRunning())
                            QObject::connect(&DailyBackup::instance(), &DailyBackup::finished, main, close);
                        else
                            close();
                    });
    return QCoreApplication::exec();
}
