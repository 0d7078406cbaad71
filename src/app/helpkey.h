#pragma once

#include <QObject>

class QWidget;

// F1 anywhere in the program: help on the topic of the window that has the focus (a
// child window, a dialog, the main window). Installed on the application.
class HelpKey : public QObject {
public:
    // owner: the main window, which owns the help viewer.
    explicit HelpKey(QWidget* owner);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_owner;
};
