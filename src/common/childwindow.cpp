#include "childwindow.h"

#include "placement.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPushButton>

namespace {

// Passes the window's fixed frame on each time it gets a new parent.
class FixedFrame : public QObject {
public:
    explicit FixedFrame(QWidget* window) : QObject(window), m_window(window)
    {
        window->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::ParentChange)
            apply();
        return QObject::eventFilter(watched, event);
    }

private:
    void apply()
    {
        if (auto* frame = qobject_cast<QMdiSubWindow*>(m_window->parentWidget())) {
            if (!frame->isVisible())
                frame->setWindowFlags(Qt::SubWindow | kFixedFrameHints);
        } else if (!m_window->parentWidget()) {
            // Its own type only: Qt filled in the hints of a default frame, maximise too.
            m_window->setWindowFlags(m_window->windowType() | kFixedFrameHints);
        }
    }

    QWidget* m_window;
};

// Places the window at its first showing, then goes.
class FirstShowPlacement : public QObject {
public:
    FirstShowPlacement(QWidget* window, int offsetTwips) : QObject(window), m_window(window), m_offset(offsetTwips)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Show) {
            placeWindow(m_window, m_offset);
            m_window->removeEventFilter(this);
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_window;
    int m_offset;
};

} // namespace

void setFixedFrame(QWidget* window)
{
    new FixedFrame(window);
}

void placeOnFirstShow(QWidget* window, int offsetTwips)
{
    new FirstShowPlacement(window, offsetTwips);
}

bool leavesControl(const QEvent* event)
{
    if (event->type() != QEvent::FocusOut)
        return false;
    const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
    // The menu bar takes the focus while a menu is opened by Alt+letter or F10, and gives
    // it back after: opening a menu is no leaving of the field.
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason
        && reason != Qt::MenuBarFocusReason;
}

DialogButtons::DialogButtons(QWidget* window, QPushButton* defaultButton, QPushButton* cancelButton)
    : QObject(window), m_window(window), m_default(defaultButton), m_cancel(cancelButton)
{
    window->installEventFilter(this);
}

bool DialogButtons::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    QPushButton* button = nullptr;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // A push button in a plain widget does not take Enter itself: it comes here.
        button = qobject_cast<QPushButton*>(m_window->focusWidget());
        if (!button)
            button = m_default;
    } else if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
        button = m_cancel;
    }
    if (!button)
        return QObject::eventFilter(watched, event);
    button->click();
    return true;
}
