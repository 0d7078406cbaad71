/*
 * Presents a bound view's record set as a flat table, looking each cell up by row number and
 * column name when a grid asks for it. It keeps no rows of its own, so the BoundView must outlive
 * the model, and rowsChanged is what makes the grids ask again.
 */
#include "recordsetmodel.h"

#include "data/boundview.h"
#include "data/datetext.h"
#include "data/errors.h"

RecordSetModel::RecordSetModel(BoundView& view, const QStringList& columns, const QStringList& headers, QObject* parent)
    : QAbstractTableModel(parent), m_view(view), m_columns(columns), m_headers(headers)
{
    connect(&view, &BoundView::rowsChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int RecordSetModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent means a cell, which has no children. The view has no record set before its
    // first refresh or after a failed one, and recordSet() would then throw.
    if (parent.isValid() || !m_view.hasRecordSet() || !m_view.recordSet().isOpen())
        return 0;
    return m_view.recordSet().recordCount();
}

int RecordSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant RecordSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole) || !m_view.hasRecordSet())
        return QVariant();
    QVariant value;
    try {
        RecordSet& rs = m_view.recordSet();
        value = rs.valueAt(index.row(), rs.columnIndex(m_columns.at(index.column())));
    } catch (const SorviError&) {
        // Asked while painting: a row that cannot be read shows empty, and the window's
        // next command reports the failure.
        return QVariant();
    }
    // Dates take the same format as the view's bound fields.
    if (value.typeId() == QMetaType::QDate)
        return formatDate(value.toDate());
    return value.toString();
}

QVariant RecordSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headers.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
