#include "fieldentry.h"
#include "fieldentrycombo.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>

namespace {

void selectForEntry(QLineEdit* edit)
{
    edit->setSelection(0, fieldEntrySelectionLength(edit->text()));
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
