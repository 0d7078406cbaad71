#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class BusyPointer;
class Database;
class QMainWindow;
class QWidget;
namespace Backups {
class DailyCopy;
}

// Today's backup as the birder meets it: made behind the main window, which says so on its
// status bar ("Making today's backup..."); a write that comes meanwhile waits for the copy
// with the busy pointer and a line saying so, then goes on; a failure is one message once
// the main window is up. The copying begins once the main window has drawn its first
// frame (which it would slow down), or a second after the start when no window has come.
// One copy runs at a time.
class DailyBackup : public QObject {
    Q_OBJECT
public:
    // The program's one, made on first use (a child of the application object).
    static DailyBackup& instance();
    ~DailyBackup() override;

    // Starts today's copy of db when one is due; a copy still running is finished first.
    // A copy that cannot begin is said at once, over parent.
    void start(Database& db, QWidget* parent);
    bool isRunning() const { return m_copy != nullptr; }
    // The window whose status bar shows the copy and over which its failure is said.
    void follow(QMainWindow* window);
    // Waits for a running copy to end, with the busy pointer and a line saying so: for a
    // command that reads the backups folder.
    void finish();
    // For quitting: a running copy is stopped and nothing of it kept; the next start makes
    // it. Returns once the copying thread has ended.
    void stop();

signals:
    // A write or a command has started to wait for the copy; sent inside that wait.
    void waitingStarted();
    // The copy has ended, made or failed (not when stopped).
    void finished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit DailyBackup(QObject* parent);
    void letGo(int serial);
    void ended(int serial);
    void showWaiting();
    void showLine(const QString& text);
    void sayFailure();

    std::unique_ptr<Backups::DailyCopy> m_copy;
    int m_serial = 0;   // the running copy's, so that an older copy's end is no news
    QString m_databasePath;
    QString m_failure;   // not said yet: no main window to say it over
    QPointer<QMainWindow> m_window;
    std::unique_ptr<BusyPointer> m_busy;
};
