/*
 * Runs the day's backup copy behind the main window and shows its state in the status bar. start()
 * prepares the copy but holds it back until the window has painted once, or a time limit passes,
 * so that the copy does not delay the first frame. The end arrives as a queued call to ended(),
 * which clears up and reports a failure; finish() waits for it instead, and stop() drops the copy.
 * A serial number marks calls left over from an earlier copy.
 */
#include "dailybackup.h"

#include "common/busypointer.h"
#include "common/prompter.h"
#include "data/database.h"
#include "data/errors.h"
#include "exchange/backup.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>

namespace {

// With no main window drawn by then (a start-up message waiting for the user, a splash
// still shown), the copy begins anyway.
constexpr int kLatestBeginMs = 1000;

QString failureText(const QString& databasePath, const QString& why)
{
    return QStringLiteral("Today's backup of '%1' failed:\n%2\n\nYour database is unchanged and the earlier backups are "
                          "kept.")
        .arg(QDir::toNativeSeparators(databasePath), why);
}

} // namespace

// The application object owns the instance and deletes it. The QPointer then turns null, so a
// later application object gets a new one.
DailyBackup& DailyBackup::instance()
{
    static QPointer<DailyBackup> one;
    if (!one)
        one = new DailyBackup(QCoreApplication::instance());
    return *one;
}

DailyBackup::DailyBackup(QObject* parent)
    : QObject(parent)
{
}

DailyBackup::~DailyBackup()
{
    stop();
}

void DailyBackup::start(Database& db, QWidget* parent)
{
    // Waits out a copy still running, so there is one at a time.
    finish();
    m_failure.clear();
    const int serial = ++m_serial;
    try {
        m_copy = Backups::DailyCopy::start(
            db, [this] { showWaiting(); },
            [this, serial] { QMetaObject::invokeMethod(this, [this, serial] { ended(serial); }, Qt::QueuedConnection); });
    } catch (const SorviError& e) {
        prompter().ask(failureText(db.path(), e.message()), kProgramName, PromptIcon::Critical, PromptButtons::Ok, parent);
        return;
    }
    m_databasePath = db.path();
    if (!m_copy)
        return;
    showLine(QStringLiteral("Making today's backup..."));
    if (m_window && m_window->isVisible())
        m_copy->go();
    else
        QTimer::singleShot(kLatestBeginMs, this, [this, serial] { letGo(serial); });
}

void DailyBackup::letGo(int serial)
{
    if (m_copy && serial == m_serial)
        m_copy->go();
}

bool DailyBackup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && watched == m_window) {
        m_window->removeEventFilter(this);
        // Posted rather than called, so the paint event is handled before the copy begins.
        QTimer::singleShot(0, this, [this, serial = m_serial] { letGo(serial); });
    }
    return false;
}

void DailyBackup::follow(QMainWindow* window)
{
    m_window = window;
    window->installEventFilter(this);
    // A failure that came before there was a window was kept in m_failure and is told now.
    if (m_copy)
        showLine(QStringLiteral("Making today's backup..."));
    else if (!m_failure.isEmpty())
        QTimer::singleShot(0, window, [this] { sayFailure(); });
}

void DailyBackup::finish()
{
    if (!m_copy)
        return;
    showWaiting();
    m_copy->wait();
    // Called directly; the queued call that follows finds no copy, or a newer serial, and does
    // nothing.
    ended(m_serial);
}

void DailyBackup::stop()
{
    if (!m_copy)
        return;
    m_copy->stop();
    m_copy.reset();
    m_busy.reset();
    showLine(QString());
}

void DailyBackup::ended(int serial)
{
    if (!m_copy || serial != m_serial)
        return;
    m_copy->wait();
    const QString failure = m_copy->failure();
    m_copy.reset();
    m_busy.reset();
    showLine(QString());
    if (!failure.isEmpty()) {
        m_failure = failureText(m_databasePath, failure);
        sayFailure();
    }
    // Sent after a failure too, once its message is answered, but not after stop().
    emit finished();
}

// Called inside the waiting write, which holds the event loop: the line is painted now, and
// the copy begins if it has not (the frame it waits for cannot come meanwhile).
void DailyBackup::showWaiting()
{
    if (m_copy)
        m_copy->go();
    if (!m_busy)
        m_busy = std::make_unique<BusyPointer>();
    showLine(QStringLiteral("Waiting for today's backup to finish..."));
    if (m_window && m_window->statusBar()->isVisible())
        m_window->statusBar()->repaint();
    emit waitingStarted();
}

// The status bar is there only while it has something to say.
void DailyBackup::showLine(const QString& text)
{
    // QMainWindow::statusBar() creates a missing bar, so clearing first checks that one exists.
    if (!m_window || (text.isEmpty() && !m_window->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly)))
        return;
    QStatusBar* bar = m_window->statusBar();
    bar->setObjectName(QStringLiteral("statusBar"));
    if (text.isEmpty()) {
        bar->clearMessage();
        bar->hide();
    } else {
        bar->showMessage(text);
        bar->show();
    }
}

void DailyBackup::sayFailure()
{
    if (!m_window || m_failure.isEmpty())
        return;
    // Emptied before the message is shown, so it cannot be told twice while the box is open.
    const QString text = std::exchange(m_failure, QString());
    prompter().ask(text, kProgramName, PromptIcon::Critical, PromptButtons::Ok, m_window);
}
