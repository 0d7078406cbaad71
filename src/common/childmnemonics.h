#pragma once

#include <QObject>

class QAbstractButton;
class QKeyEvent;

// Alt+letter in a child window of the main window presses that window's button (or
// option) with the letter as access key, before the menu bar sees it: "&Find First" in a
// child wins over the main window's "&File". A caption with the letter as access key
// moves the focus to its field (its buddy). Keys no control of the child claims go to
// the menu bar as usual; one that nothing takes is not typed into a text field. Install
// once on the application.
class ChildMnemonics : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The enabled, visible button of the child window around widget whose access key is
    // the event's Alt+key; nullptr when none (or widget is not in a child window).
    static QAbstractButton* buttonFor(QObject* widget, const QKeyEvent* event);
    // The enabled, visible field whose caption in the child window around widget has the
    // event's Alt+key as access key; nullptr when none.
    static QWidget* fieldFor(QObject* widget, const QKeyEvent* event);
};
