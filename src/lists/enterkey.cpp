/*
 * Picks the focused push button over the default one for Enter or keypad Enter; if the picked one
 * is disabled, the key stays unhandled.
 */
#include "enterkey.h"

#include <QKeyEvent>
#include <QPushButton>

bool pressButtonForEnter(QWidget* window, QKeyEvent* event, QPushButton* defaultButton)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    auto* button = qobject_cast<QPushButton*>(window->focusWidget());
    if (!button)
        button = defaultButton;
    if (!button->isEnabled())
        return false;
    button->click();
    return true;
}
