#include "app/commandline.h"
#include "app/frmsplash.h"
#include "app/startcheck.h"

#include <QApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sorvi"));
    QApplication::setApplicationVersion(QStringLiteral(SORVI_VERSION));
    // The desktop entry's name: the desktop shows the entry's icon and name for our windows.
    QGuiApplication::setDesktopFileName(QStringLiteral(SORVI_DESKTOP_ID));
    const StartOptions options = parseCommandLine(QApplication::arguments(), QApplication::applicationDirPath());
    if (options.check) {
        QTextStream out(stdout);
        QTextStream err(stderr);
        return checkStartUp(options.paths, out, err);
    }
    startUp(options.paths);
    return app.exec();
}
