#pragma once

#include <QApplication>

// The program's application object. Every window reports its own failures; should an
// exception still reach the event loop, notify() shows it as the standard failure
// message and the program goes on, instead of ending in the middle of the user's work.
class SorviApplication : public QApplication {
    Q_OBJECT
public:
    SorviApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
