/*
 * Turns termination signals into an orderly close on the event loop. The handler writes a byte to
 * a pipe, a socket notifier drains it, and closeForSignal() cancels one modal window per pass,
 * rescheduling itself until the main window can be closed.
 */
#include "quitsignals.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int number)
{
    // write() may change errno under the code that was interrupted.
    const int saved = errno;
    const char byte = char(number);
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
    errno = saved;
}

QWidget* mainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("frmMain") && w->isVisible())
            return w;
    }
    return nullptr;
}

void closeForSignal()
{
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        // The dialog's caller goes on once its own loop has ended: the close comes after.
        QTimer::singleShot(0, qApp, closeForSignal);
        return;
    }
    QWidget* main = mainWindow();
    if (!main) {
        // Still starting (the splash): the main window is on its way.
        QTimer::singleShot(100, qApp, closeForSignal);
        return;
    }
    // A refused close ends the attempt without a timer; another signal starts it again.
    if (main->close())
        QCoreApplication::quit();
}

} // namespace

void quitOnSignals()
{
    // Non-blocking mode ends the draining loop once the pipe is empty and keeps the handler from
    // stalling on a full one.
    if (signalPipe[0] >= 0 || pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char bytes[16];
        while (read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        closeForSignal();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGHUP, SIGINT})
        sigaction(number, &action, nullptr);
}
