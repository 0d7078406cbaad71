/*
 * Brings the program up: startUp() shows the splash, fills the application state and opens the
 * database, and the splash's tick() then puts the main window in its place. The timer already runs
 * during those steps, and a message box there runs an event loop in which it can fire. m_starting
 * holds such a tick back until startupFinished(), so the main window is built only once the
 * database is open or has failed to open.
 */
#include "frmsplash.h"

#include "databasestart.h"
#include "frmmain.h"
#include "pictures.h"

#include "common/fixedcolours.h"
#include "windows.h"

#include "common/appstate.h"
#include "common/placement.h"
#include "common/prompter.h"
#include "data/errors.h"
#include "exchange/backup.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPalette>
#include <QTimer>

namespace {

class SplashPicture : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Drawn at the first paint and then kept; drawn again only when the pixel ratio changes,
        // as on a move to a screen with another scale.
        if (m_picture.isNull() || m_picture.devicePixelRatio() != devicePixelRatioF())
            m_picture = splashPicture(parentWidget() ? parentWidget()->size() : size(),  // the visible part
                                      devicePixelRatioF());
        QPainter(this).drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
};

} // namespace

QString newDatabaseText(const QString& file)
{
    return QStringLiteral("Sorvi keeps your records in %1. It backs them up by itself at the first start of "
                          "each day, into %2; File > Back Up Now... copies them where you choose.")
        .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(Backups::folder(file)));
}

FrmSplash::FrmSplash(std::function<QWidget*()> makeMainWindow, int intervalMs)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint),
      Picture1(new SplashPicture(this)),
      Timer1(new QTimer(this)),
      m_makeMainWindow(std::move(makeMainWindow))
{
    setObjectName(QStringLiteral("frmSplash"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(twipsToPixels(7050, 4830));
    setFixedColours(this, QColor(0xc0, 0xc0, 0xc0));

    Picture1->setObjectName(QStringLiteral("Picture1"));
    // Slightly larger than the splash, 7125 by 4890 twips against 7050 by 4830, so the picture
    // reaches past the right and bottom edges and is clipped there.
    const QSize pictureSize = twipsToPixels(7125, 4890);
    Picture1->setGeometry(QRect(QPoint(0, 0), pictureSize));
    // Shown for no time, the picture would only cost its drawing.
    Picture1->setVisible(intervalMs > 0);

    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(intervalMs);
    connect(Timer1, &QTimer::timeout, this, &FrmSplash::tick);
    Timer1->start();
}

void FrmSplash::tick()
{
    // A tick that comes while start-up still runs (a message box's event loop) waits.
    if (m_starting) {
        m_tickWaiting = true;
        return;
    }
    // A held-back tick and the timer's own next one can both arrive; the second must not build
    // another main window.
    if (m_mainWindow)
        return;
    m_mainWindow = m_makeMainWindow();
    if (m_mainWindow)
        m_mainWindow->showMaximized();
    // The splash goes even when no main window was made. Closing also deletes it, so the pointer
    // startUp() returned must not be used afterwards.
    Timer1->stop();
    close();
}

void FrmSplash::startupFinished()
{
    m_starting = false;
    // Enabling the running timer again does not restart its interval.
    if (m_tickWaiting)
        QTimer::singleShot(0, this, &FrmSplash::tick);
}

FrmSplash* startUp(const AppPaths& paths, std::function<QWidget*()> makeMainWindow)
{
    if (!makeMainWindow) {
        makeMainWindow = [] {
            auto* main = new FrmMain(makeAppWindows());
            main->setAttribute(Qt::WA_DeleteOnClose);
            return main;
        };
    }
    QApplication::setWindowIcon(programIcon());
    AppState& state = appState();
    // The interval is read before setStartValues() runs, so a different one has to be in the state
    // before startUp() is called.
    auto* splash = new FrmSplash(std::move(makeMainWindow), state.splashInterval);
    placeWindow(splash, 0);
    splash->show();

    setStartValues(state);
    setPaths(state, paths);
    // The database is let go before the lock that goes with it.
    state.appDatabase.reset();
    state.databaseLock.reset();
    bool made = true;
    try {
        if (createUserDatabase(paths))
            showInformation(kProgramName, newDatabaseText(paths.databaseFile()), splash);
    } catch (const SorviError& e) {
        // After this failure the open is skipped, so the user gets one message and appDatabase
        // stays null from the reset above.
        showFailure(e, splash);
        made = false;
    }
    if (made)
        state.appDatabase = openAppDatabase(paths.databaseFile(), splash);
    splash->startupFinished();
    return splash;
}
