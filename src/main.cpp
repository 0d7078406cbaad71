/*
 * Picks the kind of application, then either runs the start-up check and returns its result as the
 * exit code, or starts up and stays in the event loop.
 */
#include "app/commandline.h"
#include "app/frmsplash.h"
#include "app/quitsignals.h"
#include "app/startcheck.h"
#include "app/windowapplication.h"

#include <QApplication>
#include <QTextStream>
#include <memory>

int main(int argc, char* argv[])
{
    // Decided from the raw arguments, because the application object built next already depends on
    // the answer.
    const bool windows = wantsWindows(argc, argv);
    const std::unique_ptr<QCoreApplication> app =
        windows ? makeWindowApplication(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Sorvi"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SORVI_VERSION));
    // dist/sorvi.desktop: the desktop shows that entry's name and icon for our windows.
    QGuiApplication::setDesktopFileName(QStringLiteral("sorvi"));
    // Needs the application object: Qt takes the arguments and the program's directory from it.
    const StartOptions options = parseCommandLine(QCoreApplication::arguments(), QCoreApplication::applicationDirPath());
    if (options.check) {
        QTextStream out(stdout);
        QTextStream err(stderr);
        return checkStartUp(options.paths, out, err);
    }
    quitOnSignals();
    startUp(options.paths);
    return QCoreApplication::exec();
}
