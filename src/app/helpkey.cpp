/*
 * Turns a plain F1 press on a widget into help about its window, and swallows the key.
 */
#include "helpkey.h"

#include "help.h"

#include <QKeyEvent>
#include <QWidget>

HelpKey::HelpKey(QWidget* owner)
    : QObject(owner), m_owner(owner)
{
}

bool HelpKey::eventFilter(QObject* watched, QEvent* event)
{
    // An application-wide filter also sees objects that are not widgets, which the cast below
    // could not take.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    helpOnWindow(m_owner, static_cast<QWidget*>(watched));
    return true;
}
