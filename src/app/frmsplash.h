#pragma once

#include "data/apppaths.h"

#include <QWidget>
#include <functional>

class QTimer;

// The splash window: borderless, a picture over all of it, and Timer1, running from
// creation, whose first tick after start-up has finished opens the main window.
class FrmSplash : public QWidget {
    Q_OBJECT
public:
    // makeMainWindow: builds the main window at the tick (shown maximised by the tick).
    explicit FrmSplash(std::function<QWidget*()> makeMainWindow, int intervalMs);

    // The main window the tick opened, or nullptr before it.
    QWidget* mainWindow() const { return m_mainWindow; }
    // Start-up calls this when its steps are over (done or failed): a tick that came
    // during them is handled now.
    void startupFinished();

    QWidget* Picture1;   // painted on its first showing; hidden, never drawn, in a splash of 0 ms
    QTimer* Timer1;

private:
    void tick();

    std::function<QWidget*()> m_makeMainWindow;
    QWidget* m_mainWindow = nullptr;
    bool m_starting = true;
    bool m_tickWaiting = false;
};

// Start-up: shows the splash, gives the application state its start values with paths
// and appFolder = paths.dataFolder(), and opens paths.databaseFile() as appDatabase by
// openAppDatabase (lock, backups, schema check). In installed mode a missing database is
// first copied from the starter database, and a message says where it is. A failed open
// says so once and leaves appDatabase null; the main window still opens at the tick. makeMainWindow defaults to
// the real main window. The splash deletes itself when it closes.
FrmSplash* startUp(const AppPaths& paths, std::function<QWidget*()> makeMainWindow = {});

// The message of a first start in installed mode: where the new database and its
// backups are.
QString newDatabaseText(const QString& file);
