#include "childmnemonics.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMdiSubWindow>

namespace {

QMdiSubWindow* childWindowOf(QObject* object)
{
    for (auto* w = qobject_cast<QWidget*>(object); w; w = w->parentWidget()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            return sub;
        if (w->isWindow())
            return nullptr;
    }
    return nullptr;
}

} // namespace

QAbstractButton* ChildMnemonics::buttonFor(QObject* widget, const QKeyEvent* event)
{
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::AltModifier && mods != (Qt::AltModifier | Qt::ShiftModifier))
        return nullptr;
    const int key = event->key();
    if (!((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)))
        return nullptr;
    QMdiSubWindow* sub = childWindowOf(widget);
    if (!sub || !sub->widget())
        return nullptr;
    const QKeySequence wanted(Qt::ALT | Qt::Key(key));
    const auto buttons = sub->widget()->findChildren<QAbstractButton*>();
    for (QAbstractButton* button : buttons) {
        if (button->isVisibleTo(sub) && button->isEnabled() && QKeySequence::mnemonic(button->text()) == wanted)
            return button;
    }
    return nullptr;
}

bool ChildMnemonics::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    QAbstractButton* button = buttonFor(watched, key);
    if (!button)
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Claim the key so that no shortcut (the menu bar's) takes it; the press follows.
        event->accept();
        return true;
    }
    button->setFocus(Qt::ShortcutFocusReason);
    button->click();
    return true;
}
