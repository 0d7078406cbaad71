#pragma once

#include <QAbstractTableModel>
#include <QStringList>

class BoundView;

// A read-only table model over a bound view's record set, for the list windows' grids.
// Rows are read on demand; it resets when the view's rows change.
class RecordSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // columns: record-set column names shown, headers: their headings.
    RecordSetModel(BoundView& view, const QStringList& columns, const QStringList& headers,
                   QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    BoundView& m_view;
    QStringList m_columns;
    QStringList m_headers;
};
