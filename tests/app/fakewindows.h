#pragma once

#include "app/frmmain.h"
#include "app/windowfactory.h"

#include <QCloseEvent>
#include <QList>
#include <QWidget>
#include <memory>

// A task window that counts its loads and may refuse to close.
class FakeWindow : public QWidget {
public:
    explicit FakeWindow(AppWindow which) : which(which) {}
    AppWindow which;
    bool refuseClose = false;
    int closeAttempts = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        ++closeAttempts;
        if (refuseClose)
            event->ignore();
        else
            event->accept();
    }
};

// Records what the main window asked for; the log outlives the factory.
struct FactoryLog {
    QList<AppWindow> created;
    QList<QWidget*> restored;
    QList<QWidget*> cleared;
    QList<AppCommand> commands;
    QList<AppWindow> unavailable;   // create() gives nullptr for these
};

class FakeFactory : public WindowFactory {
public:
    explicit FakeFactory(std::shared_ptr<FactoryLog> log) : m_log(std::move(log)) {}
    QWidget* create(AppWindow which, FrmMain&) override
    {
        if (m_log->unavailable.contains(which))
            return nullptr;
        m_log->created.append(which);
        return new FakeWindow(which);
    }
    void restoreFields(QWidget* w) override { m_log->restored.append(w); }
    void clearFilter(QWidget* w) override { m_log->cleared.append(w); }
    void runCommand(AppCommand which, FrmMain&) override { m_log->commands.append(which); }

private:
    std::shared_ptr<FactoryLog> m_log;
};
