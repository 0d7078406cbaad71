#include "listentrywindow.h"

#include "common/childwindow.h"
#include "common/pendingedits.h"
#include "common/prompter.h"
#include "data/boundview.h"
#include "data/errors.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>

ListEntryWindow::ListEntryWindow(QWidget* parent) : QWidget(parent), Data1(new BoundView(this))
{
    setFixedFrame(this);
}

ListEntryWindow::~ListEntryWindow() = default;

void ListEntryWindow::closeEvent(QCloseEvent* event)
{
    if (m_closed) {
        event->accept();
        return;
    }
    m_checking = true;
    // An edit that cannot be written keeps the window open, as the sighting window does.
    const bool closing = closeCheck() && writePendingEdits(*Data1, this);
    m_checking = false;
    if (!closing) {
        event->ignore();
        return;
    }
    m_closed = true;
    try {
        Data1->close();
    } catch (const SorviError& e) {
        showFailure(e, this);
    }
    event->accept();
}

bool ListEntryWindow::hasRows() const
{
    return Data1->hasRecordSet() && Data1->recordSet().recordCount() > 0;
}

Database& ListEntryWindow::viewDatabase() const
{
    if (!Data1->hasRecordSet() || !Data1->database())
        throw SorviError(ErrNotOpen);
    return *Data1->database();
}

bool ListEntryWindow::leavesField(const QEvent* event) const
{
    if (!leavesControl(event) || m_checking || m_closed)
        return false;
    // Pressing Restore, by mouse or access key, takes the focus first; the focus has moved
    // on already when the field hears it leave. Tabbing past it still leaves the field.
    const auto reason = static_cast<const QFocusEvent*>(event)->reason();
    const bool pressesRestore = m_restoreButton && QApplication::focusWidget() == m_restoreButton
                                && (reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason);
    return !pressesRestore;
}

void ListEntryWindow::saveCurrentRow()
{
    RecordSet& rs = Data1->recordSet();
    if (rs.editMode() == EditMode::None)
        rs.edit();
    rs.update();
}

void ListEntryWindow::deleteCurrentRow()
{
    RecordSet& rs = Data1->recordSet();
    rs.deleteCurrent();
    rs.moveNext();
    if (rs.eof())
        rs.movePrevious();
}
