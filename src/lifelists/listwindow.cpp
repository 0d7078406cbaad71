#include "listwindow.h"

#include "common/appstate.h"
#include "common/prompter.h"
#include "common/yearcheck.h"
#include "data/errors.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>

ShowRun::ShowRun(QPushButton* show, QPushButton* cancel)
    : m_show(show), m_cancel(cancel)
{
    m_show->setEnabled(false);
    m_cancel->setEnabled(false);
}

ShowRun::~ShowRun()
{
    restore();
}

void ShowRun::restore()
{
    m_busy.restore();
    m_show->setEnabled(true);
    m_cancel->setEnabled(true);
}

YearCheck::YearCheck(QLineEdit* box)
    : QObject(box), m_box(box)
{
    box->installEventFilter(this);
}

bool YearCheck::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_box && event->type() == QEvent::FocusOut && !m_checking) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Switching to another program or opening a menu does not leave the box; nor
        // does the window closing.
        const bool left = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
        if (left && m_box->isVisible() && !yearCheckPasses(m_box->text())) {
            m_checking = true;
            showInformation(QStringLiteral("Incorrect Year"), QStringLiteral("You must enter a valid year ( eg. 1996)"),
                            m_box->window());
            m_box->setFocus(Qt::OtherFocusReason);
            m_checking = false;
        }
    }
    return QObject::eventFilter(watched, event);
}

void fillRegionList(QListWidget* list, RegionKind kind)
{
    list->clear();
    list->addItems(regionNames(listDatabase(), kind));
    if (list->count() > 0)
        list->setCurrentRow(0);
}

QString chosenRegion(const QListWidget* list)
{
    const QListWidgetItem* item = list->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

void closeListWindow(QWidget* window)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        sub->close();
    else
        window->close();
}

Database& listDatabase()
{
    if (!appState().appDatabase)
        throw SorviError(ErrNotOpen);
    return *appState().appDatabase;
}
