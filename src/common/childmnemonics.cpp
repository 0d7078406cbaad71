/*
 * Handles an access key in two passes, as ShortcutOverride and then as KeyPress, with the same
 * search both times: buttonFor() first, fieldFor() only when no button matches. A match is claimed
 * on the override, and the press that follows does the work. Nothing is remembered between the two
 * events; each search climbs from the watched widget to its MDI subwindow and looks through the
 * widget inside.
 */
#include "childmnemonics.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QKeySequence>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

QMdiSubWindow* childWindowOf(QObject* object)
{
    for (auto* w = qobject_cast<QWidget*>(object); w; w = w->parentWidget()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            return sub;
        // The climb stops at a top-level window, so a dialog whose parent sits in a child window
        // keeps its own access keys.
        if (w->isWindow())
            return nullptr;
    }
    return nullptr;
}

// The child window's own widget when event is Alt+letter (or digit) in one; else nullptr.
QWidget* childWindowFor(QObject* widget, const QKeyEvent* event)
{
    // The keypad flag is dropped, so Alt+5 counts the same from either place; Shift may be held
    // too, Ctrl and Meta may not.
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::AltModifier && mods != (Qt::AltModifier | Qt::ShiftModifier))
        return nullptr;
    const int key = event->key();
    if (!((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)))
        return nullptr;
    QMdiSubWindow* sub = childWindowOf(widget);
    return sub ? sub->widget() : nullptr;
}

bool claims(const QWidget* control, const QString& text, const QWidget* window, const QKeyEvent* event)
{
    // mnemonic() gives Alt plus the letter after the "&", so "&Find" equals Alt+F; a text without
    // one gives an empty sequence, which never matches.
    return control->isVisibleTo(window) && control->isEnabled()
        && QKeySequence::mnemonic(text) == QKeySequence(Qt::ALT | Qt::Key(event->key()));
}

// Alt+letter that no access key took would reach a text field as the letter itself (Qt
// types it on X11): a mistyped access key must not change the user's text.
bool isStrayAltLetter(const QObject* receiver, const QKeyEvent* event)
{
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::AltModifier && mods != (Qt::AltModifier | Qt::ShiftModifier))
        return false;
    if (event->text().isEmpty() || !event->text().at(0).isPrint())
        return false;
    return qobject_cast<const QLineEdit*>(receiver) || qobject_cast<const QAbstractSpinBox*>(receiver)
        || qobject_cast<const QTextEdit*>(receiver) || qobject_cast<const QPlainTextEdit*>(receiver);
}

} // namespace

QAbstractButton* ChildMnemonics::buttonFor(QObject* widget, const QKeyEvent* event)
{
    QWidget* window = childWindowFor(widget, event);
    if (!window)
        return nullptr;
    const auto buttons = window->findChildren<QAbstractButton*>();
    // When two usable buttons share a letter, the first one found wins.
    for (QAbstractButton* button : buttons) {
        if (claims(button, button->text(), window, event))
            return button;
    }
    return nullptr;
}

QWidget* ChildMnemonics::fieldFor(QObject* widget, const QKeyEvent* event)
{
    QWidget* window = childWindowFor(widget, event);
    if (!window)
        return nullptr;
    const auto labels = window->findChildren<QLabel*>();
    for (QLabel* label : labels) {
        QWidget* field = label->buddy();
        if (field && claims(field, label->text(), window, event) && label->isVisibleTo(window))
            return field;
    }
    return nullptr;
}

bool ChildMnemonics::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    QAbstractButton* button = buttonFor(watched, key);
    QWidget* field = button ? nullptr : fieldFor(watched, key);
    // Only the press is swallowed; the override goes on, so the menu bar can still claim the
    // letter.
    if (!button && !field)
        return event->type() == QEvent::KeyPress && isStrayAltLetter(watched, key);
    if (event->type() == QEvent::ShortcutOverride) {
        // Claim the key so that no shortcut (the menu bar's) takes it; the press follows.
        event->accept();
        return true;
    }
    if (field) {
        field->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    // The focus moves before the click, so that the field being left gets its FocusOut before the
    // button's command runs.
    button->setFocus(Qt::ShortcutFocusReason);
    button->click();
    return true;
}
