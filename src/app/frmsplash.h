#pragma once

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

    QWidget* Picture1;   // painted on its first showing: a splash of 0 ms never draws it
    QTimer* Timer1;

private:
    void tick();

    std::function<QWidget*()> m_makeMainWindow;
    QWidget* m_mainWindow = nullptr;
    bool m_starting = true;
    bool m_tickWaiting = false;
};

// Start-up: shows the splash, gives the application state its start values with
// appFolder = programFolder (with "/" added) and opens appFolder + "Master.mdb" as
// appDatabase. A failed open shows the standard failure message once and leaves
// appDatabase null; the main window still opens at the tick. makeMainWindow defaults to
// the real main window. The splash deletes itself when it closes.
FrmSplash* startUp(const QString& programFolder, std::function<QWidget*()> makeMainWindow = {});
