#include "app/frmsplash.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sorvi"));
    startUp(QApplication::applicationDirPath());
    return app.exec();
}
