#pragma once

#include <QObject>

class QEvent;
class QPushButton;
class QWidget;

// What Qt gives a dialog but not a child window of the main window: a fixed frame, a
// place at the first showing, fields that know when they are left, and the default and
// cancel buttons.

// A fixed single border: title, system menu, minimise and close, no maximise. An MDI
// frame takes them as Qt::SubWindow | kFixedFrameHints.
constexpr Qt::WindowFlags kFixedFrameHints = Qt::CustomizeWindowHint | Qt::WindowTitleHint
    | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

// Gives window the fixed frame: now while it is a top-level window, and on every MDI
// subwindow it is put into before that frame first shows (a frame given no flags offers
// to maximise). A frame already shown keeps its flags. Call once, from the constructor.
void setFixedFrame(QWidget* window);

// Places window by placeWindow(window, offsetTwips) when it is first shown, inside its
// MDI frame by then if it has one; later showings leave it where the user put it.
// Call once, from the constructor.
void placeOnFirstShow(QWidget* window, int offsetTwips);

// True when event is the focus leaving a control for another control of its window: a
// FocusOut not caused by another window (a message box, another program), a popup or
// the menu bar (a menu opened from the keyboard) taking the focus. A field's check on
// leaving runs on these only.
bool leavesControl(const QEvent* event);

// Enter presses the focused push button of window, otherwise defaultButton; Esc (without
// modifiers) presses cancelButton. A disabled button takes the key and does nothing.
// Without a cancelButton, Esc is left to the window. Keys the focused control uses
// itself never get here. Owned by window; the buttons must live as long as it.
class DialogButtons : public QObject {
public:
    DialogButtons(QWidget* window, QPushButton* defaultButton, QPushButton* cancelButton = nullptr);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    QPushButton* m_default;
    QPushButton* m_cancel;
};
