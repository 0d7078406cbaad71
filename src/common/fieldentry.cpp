#include "fieldentry.h"
#include "fieldentrycombo.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>

namespace {

// Selected from its end back to the start, so that the cursor sits at the start and a
// text wider than its box shows where it begins.
void selectForEntry(QLineEdit* edit)
{
    const int length = fieldEntrySelectionLength(edit->text());
    edit->setSelection(length, -length);
}

// Lets the widget take the focus first (QLineEdit selects or places the cursor on its
// own), then sets the entry selection at once, before any key reaches it.
class FieldEntryFilter : public QObject {
public:
    FieldEntryFilter(QWidget* watched, QLineEdit* edit) : QObject(watched), m_edit(edit) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::FocusIn || m_busy)
            return false;
        m_busy = true;
        watched->event(event);
        m_busy = false;
        selectForEntry(m_edit);
        return true;
    }

private:
    QLineEdit* m_edit;
    bool m_busy = false;
};

} // namespace

int fieldEntrySelectionLength(const QString& text)
{
    return std::min(static_cast<int>(text.trimmed().size()) + 1, static_cast<int>(text.size()));
}

void installFieldEntrySelection(QLineEdit* edit)
{
    if (edit)
        edit->installEventFilter(new FieldEntryFilter(edit, edit));
}

void installFieldEntrySelection(QComboBox* combo)
{
    if (combo && combo->lineEdit())
        combo->installEventFilter(new FieldEntryFilter(combo, combo->lineEdit()));
}
