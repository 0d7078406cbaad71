#include "boundgrid.h"

#include "common/prompter.h"
#include "common/recordsetmodel.h"
#include "data/boundview.h"
#include "data/errors.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QItemSelectionModel>

BoundGrid::BoundGrid(BoundView& view, const QStringList& columns, const QStringList& headers,
                     QWidget* parent)
    : QTableView(parent), m_view(view), m_model(new RecordSetModel(view, columns, headers, this))
{
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(false);
    setWordWrap(false);
    verticalHeader()->hide();
    // Uniform rows keep a long bird list from being measured row by row.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // The name column takes the room the others leave.
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    horizontalHeader()->setVisible(!headers.isEmpty());

    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!m_following && current.isValid())
                    rowChosen(current.row());
            });
    connect(&view, &BoundView::reposition, this, &BoundGrid::followView);
    connect(m_model, &QAbstractItemModel::modelReset, this, &BoundGrid::followView);
}

void BoundGrid::followView()
{
    m_following = true;
    int row = -1;
    if (m_view.hasRecordSet() && m_view.recordSet().hasCurrent())
        row = m_view.recordSet().absolutePosition();
    if (row >= 0 && row < m_model->rowCount()) {
        const QModelIndex index = m_model->index(row, 0);
        selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    } else {
        selectionModel()->clear();
    }
    // Values are read on demand: a row written through the fields shows its new text.
    viewport()->update();
    m_following = false;
}

void BoundGrid::rowChosen(int row)
{
    try {
        if (!m_leaveCheck || m_leaveCheck())
            m_view.recordSet().setAbsolutePosition(row);
    } catch (const SorviError& e) {
        showFailure(e, this);
    }
    followView();
    // A click selects its row after this, as the mouse press goes on: select the view's
    // row again once the press is done.
    QMetaObject::invokeMethod(this, &BoundGrid::followView, Qt::QueuedConnection);
}

void BoundGrid::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    if (m_focusTarget && m_focusTarget->isEnabled())
        m_focusTarget->setFocus(Qt::OtherFocusReason);
}
