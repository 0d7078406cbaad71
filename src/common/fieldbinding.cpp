#include "fieldbinding.h"

#include "data/boundview.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <algorithm>

namespace {

// A line edit's maximum length limits what the user types; a stored value longer than
// that is still shown whole (setText would cut it, and the cut text would then read as
// an edit). While such a value is edited it may shrink, never grow past the limit again.
// Returns the limit, for showWhole.
// Changing the limit sets the text again, which would put the cursor at the end (and drop
// the undo steps) after every key typed in mid-text: change it only when it must, and keep
// the cursor where the user is typing.
int keepTypingLimit(QLineEdit* edit)
{
    const int limit = edit->maxLength();
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, limit](const QString& text) {
        const int wanted = std::max(limit, int(text.size()));
        if (edit->maxLength() == wanted)
            return;
        const int cursor = edit->cursorPosition();
        edit->setMaxLength(wanted);
        edit->setCursorPosition(cursor);
    });
    return limit;
}

// setText leaves the cursor at the end; a value wider than its field then shows its last
// characters ("…a ( -36.0924, 150.043724 )"). Read from the start instead.
void showWhole(QLineEdit* edit, int limit, const QString& text)
{
    edit->setMaxLength(std::max(limit, int(text.size())));
    edit->setText(text);
    edit->setCursorPosition(0);
}

// A label cuts a text wider than itself: the whole text is then its tooltip, set again
// whenever the text or the label's width changes.
void showCutTextAsTip(QLabel* label)
{
    const bool cut = label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width();
    label->setToolTip(cut ? label->text() : QString());
}

class CutTextTip : public QObject {
public:
    explicit CutTextTip(QLabel* label) : QObject(label) { label->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            showCutTextAsTip(static_cast<QLabel*>(watched));
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void bindLineEdit(BoundView& view, const QString& column, QLineEdit* edit)
{
    const int limit = keepTypingLimit(edit);
    QPointer<QLineEdit> guard(edit);
    view.bindField({column,
                    [guard] { return guard ? guard->text() : QString(); },
                    [guard, limit](const QString& text) {
                        if (guard)
                            showWhole(guard, limit, text);
                    },
                    false});
}

void bindComboBox(BoundView& view, const QString& column, QComboBox* combo)
{
    const int limit = combo->lineEdit() ? keepTypingLimit(combo->lineEdit()) : 0;
    QPointer<QComboBox> guard(combo);
    view.bindField({column,
                    [guard] { return guard ? guard->currentText() : QString(); },
                    [guard, limit](const QString& text) {
                        if (!guard)
                            return;
                        if (QLineEdit* edit = guard->lineEdit()) {
                            // An arrow key or the wheel goes on from the entry shown, not
                            // from the one chosen last (-1 when the text is no entry).
                            guard->setCurrentIndex(guard->findText(text, Qt::MatchExactly));
                            showWhole(edit, limit, text);
                        } else {
                            guard->setEditText(text);
                        }
                    },
                    false});
}

void bindLabel(BoundView& view, const QString& column, QLabel* label)
{
    QPointer<QLabel> guard(label);
    new CutTextTip(label);
    view.bindField({column,
                    [guard] { return guard ? guard->text() : QString(); },
                    [guard](const QString& text) {
                        if (!guard)
                            return;
                        guard->setText(text);
                        showCutTextAsTip(guard);
                    },
                    true});
}
