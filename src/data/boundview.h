#pragma once

#include "recordset.h"
#include "sqlquery.h"

#include <QList>
#include <QObject>
#include <functional>
#include <memory>

// A field tied to a column: the view shows the current row through setText and reads the
// user's edits through text. Widget helpers (common/fieldbinding.h) build these, so
// this layer knows no widget.
struct FieldBinding {
    QString column;
    std::function<QString()> text;
    std::function<void(const QString&)> setText;
    bool readOnly = false;  // labels: shown, never written back
};

// The data control: a record source on a database file, an updatable record set, and
// fields bound to its current row.
//
// validate(action) is raised before the current row is left, updated, deleted or the
// view closes, also when the program calls those operations on recordSet(). Then the
// bound fields' edits (texts that differ from what the row shows) are written into the
// row: on leaving or closing as an edit + update of their own, on update into the
// pending edit. A write on leaving that fails stops the move and leaves no edit mode
// behind, so the edit stays in the fields until it is corrected or the fields are
// restored; when it failed because another program wrote the row (3197), the fields
// show the row as now stored instead. reposition() is raised after another row became current; the fields then
// show it.
class BoundView : public QObject {
    Q_OBJECT
public:
    explicit BoundView(QObject* parent = nullptr);
    ~BoundView() override;

    void setDatabaseName(const QString& path);
    QString databaseName() const { return m_databaseName; }
    void setRecordSource(const SqlQuery& source);
    void setRecordSource(const QString& source) { setRecordSource(SqlQuery(source)); }
    SqlQuery recordSource() const { return m_source; }

    // Opens the database if needed and runs the source again as a dynaset; the first row
    // becomes current. Pending edits are written first (writeFields); when that fails the
    // view keeps its rows and the edit. When the source fails the view keeps no record
    // set, the fields show nothing, and the error is thrown.
    void refresh();
    bool hasRecordSet() const { return m_recordSet != nullptr; }
    // The view's record set; 3420 when the view has none.
    RecordSet& recordSet();
    std::shared_ptr<Database> database() const { return m_database; }

    // Shows the current row again in the bound fields, dropping unsaved edits.
    void restoreFields();
    // Shows the current row again in the read-only fields only (another window may have
    // changed what they show); edits in the other fields stay.
    void showReadOnlyFields();
    // True when a bound field's text differs from the current row.
    bool fieldsChanged() const;
    // Leaving the current row without moving (a re-query): validate is raised and the
    // fields' edits are written as a move would write them. A failed write is thrown; the
    // row is then not in edit mode and the fields keep the edit (after 3197: the stored row).
    void writeFields();

    // The navigation bar's text.
    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);

    void bindField(const FieldBinding& binding);

    // Writes pending edits (validate first), then closes the record set.
    void close();

signals:
    void validate(RowAction action);
    void reposition();
    void captionChanged(const QString& caption);
    // Rows were added, deleted or the source ran again: grids reset.
    void rowsChanged();
    // A record set opened on its last row now knows its count (RecordSet::recordCountKnown).
    void countKnown();

private:
    void before(RowAction action);
    void after();
    void showFields();
    void pushFields();
    void writeEdits();
    void dropEdit();
    QString shownText(const FieldBinding& binding) const;

    QString m_databaseName;
    SqlQuery m_source;
    std::shared_ptr<Database> m_database;
    std::unique_ptr<RecordSet> m_recordSet;
    QList<FieldBinding> m_fields;
    QStringList m_shown;  // what each field was last given: a field whose text differs is edited
    QString m_caption;
    bool m_writingEdits = false;
};
