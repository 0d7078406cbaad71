#pragma once

class QKeyEvent;
class QPushButton;
class QWidget;

// Enter in a child window: a focused button is pressed, otherwise the window's default
// button (QPushButton's default role works in dialogs only). Returns true when the key
// was Enter and a button took it.
bool pressButtonForEnter(QWidget* window, QKeyEvent* event, QPushButton* defaultButton);
