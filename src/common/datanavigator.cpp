/*
 * Turns clicks, keys on the bar and window shortcuts into one of four Steps and sends them all
 * through move(), which acts on the view's record set. The bar keeps no position of its own: its
 * caption follows captionChanged, and the ends are read from the record set at each move. The view
 * is held by reference, so it must outlive any use of the bar.
 */
#include "datanavigator.h"
#include "busypointer.h"

#include "prompter.h"

#include "data/boundview.h"
#include "data/errors.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QShortcut>
#include <QToolButton>
#include <optional>

DataNavigator::DataNavigator(BoundView& view, QWidget* parent)
    : QWidget(parent), m_view(view), m_caption(new QLabel(this))
{
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(tr("Record navigation"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const auto button = [this](Step step, const QString& name, const QString& glyph, const QString& tip,
                               const QString& accessibleName, const QKeySequence& keys) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(glyph);
        // keys is used for the tip alone, as in "First (Ctrl+Home)"; the shortcut itself comes
        // from addShortcutsTo().
        b->setToolTip(tip + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) + QLatin1Char(')'));
        b->setAccessibleName(accessibleName);
        b->setAutoRaise(false);
        // The bar takes the focus as one control; its buttons are for the mouse.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, [this, step] { move(step); });
        return b;
    };
    m_caption->setObjectName(QStringLiteral("navCaption"));
    m_caption->setFrameShape(QFrame::Panel);
    m_caption->setFrameShadow(QFrame::Sunken);
    m_caption->setAlignment(Qt::AlignCenter);
    // The signal connected below reports later changes, so the present caption is copied here.
    m_caption->setText(view.caption());
    layout->addWidget(button(Step::First, QStringLiteral("navFirst"), QStringLiteral("|◀"), tr("First"),
                             tr("First record"), QKeySequence(Qt::CTRL | Qt::Key_Home)));
    layout->addWidget(button(Step::Previous, QStringLiteral("navPrevious"), QStringLiteral("◀"), tr("Previous"),
                             tr("Previous record"), QKeySequence(Qt::CTRL | Qt::Key_PageUp)));
    layout->addWidget(m_caption, 1);
    layout->addWidget(button(Step::Next, QStringLiteral("navNext"), QStringLiteral("▶"), tr("Next"),
                             tr("Next record"), QKeySequence(Qt::CTRL | Qt::Key_PageDown)));
    layout->addWidget(button(Step::Last, QStringLiteral("navLast"), QStringLiteral("▶|"), tr("Last"),
                             tr("Last record"), QKeySequence(Qt::CTRL | Qt::Key_End)));
    connect(&view, &BoundView::captionChanged, m_caption, &QLabel::setText);
}

QString DataNavigator::caption() const
{
    return m_caption->text();
}

void DataNavigator::addShortcutsTo(QWidget* window)
{
    const std::pair<QKeyCombination, Step> keys[] = {{Qt::CTRL | Qt::Key_Home, Step::First},
                                                     {Qt::CTRL | Qt::Key_PageUp, Step::Previous},
                                                     {Qt::CTRL | Qt::Key_PageDown, Step::Next},
                                                     {Qt::CTRL | Qt::Key_End, Step::Last}};
    for (const auto& [key, step] : keys) {
        auto* shortcut = new QShortcut(QKeySequence(key), window);
        // Limited to window and its children, so that two child windows with a bar each do not
        // make the key ambiguous.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        // The shortcut belongs to window, so disabling the bar does not disable it; the check
        // inside does that.
        connect(shortcut, &QShortcut::activated, this, [this, step = step] {
            if (isEnabled())
                move(step);
        });
    }
}

void DataNavigator::keyPressEvent(QKeyEvent* event)
{
    // Shift, Alt or Meta passes the key on; Ctrl is let through, so Ctrl+Home on the focused bar
    // moves as Home does.
    if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ControlModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Home: move(Step::First); break;
    case Qt::Key_PageUp:
    case Qt::Key_Left:
    case Qt::Key_Up: move(Step::Previous); break;
    case Qt::Key_PageDown:
    case Qt::Key_Right:
    case Qt::Key_Down: move(Step::Next); break;
    case Qt::Key_End: move(Step::Last); break;
    // Returns before accept(), so that an unused key can go on to the parent widget.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void DataNavigator::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    showFocus(true);
}

void DataNavigator::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    showFocus(false);
}

void DataNavigator::showFocus(bool focused)
{
    // The caption shows the keyboard is on the bar, as a selected entry would.
    m_caption->setAutoFillBackground(focused);
    m_caption->setBackgroundRole(focused ? QPalette::Highlight : QPalette::Window);
    m_caption->setForegroundRole(focused ? QPalette::HighlightedText : QPalette::WindowText);
}

void DataNavigator::move(Step step)
{
    // recordSet() is asked for only when the view has one; until then keys and clicks do nothing.
    if (!m_view.hasRecordSet())
        return;
    try {
        RecordSet& rs = m_view.recordSet();
        if (rs.isEmpty())
            return;
        // Every move but to the last row waits for a keyset still being read.
        std::optional<BusyPointer> busy;
        // The pointer is restored when the try block is left, by an exception too, and so before
        // showFailure() runs.
        if (!rs.recordCountKnown() && step != Step::Last)
            busy.emplace();
        // The bar stops at the ends instead of passing them, as a birder expects.
        switch (step) {
        case Step::First:
            rs.moveFirst();
            break;
        case Step::Previous:
            // Positions count from 0, so Previous on the first row does nothing. Without a current
            // row the step is still tried, and moveFirst() catches one that passes the start.
            if (rs.absolutePosition() > 0 || !rs.hasCurrent())
                rs.movePrevious();
            if (rs.bof())
                rs.moveFirst();
            break;
        case Step::Next:
            // With 5 rows the last position is 4: from 3 the test 3 < 4 allows the step, from 4 it
            // does not.
            if (!rs.hasCurrent() || rs.absolutePosition() < rs.recordCount() - 1)
                rs.moveNext();
            if (rs.eof())
                rs.moveLast();
            break;
        case Step::Last:
            rs.moveLast();
            break;
        }
    } catch (const std::exception& error) {
        // Qt does not support exceptions leaving a slot or an event handler, so a failed move ends
        // here as a message.
        showFailure(error, this);
    }
}
