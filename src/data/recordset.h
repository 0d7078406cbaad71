#pragma once

#include "database.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

// A find condition: column, operator and a value that is always bound, never pasted.
enum class CompareOp { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, Like };
struct Condition {
    QString column;   // a column of the record set (matched without regard to case)
    CompareOp op = CompareOp::Equal;
    QVariant value;   // for Like: a pattern of "*" and "?"; for dates: a QDate
};

// Identifies one row of one record set for as long as the set is open.
using Bookmark = qint64;
constexpr Bookmark NoBookmark = -1;

enum class EditMode { None, Editing, Adding };

// What is about to happen to the current row; a bound view raises validate for it.
enum class RowAction { Move, Update, AddNew, Delete, Close };

// A snapshot (read-only copy of the rows) or a dynaset (updatable).
//
// A dynaset keeps a keyset: for each row, the key of every table its columns come from.
// Values are read on demand by those keys, so a row shows what is stored now; a write
// goes to the origin table of each changed column by that table's key, and the row's
// keys are then read again, so a new Sightings.Bird_ID brings the new bird's Name.
// Rows added go to the end of the set.
//
// Positions: -1 is before the first row (BOF), recordCount() is past the last (EOF).
// After deleteCurrent() no row is current until the next move. All failures are thrown
// as SorviError; 3021 when an operation needs a current row and there is none.
class RecordSet {
public:
    virtual ~RecordSet();

    RecordSetKind kind() const { return m_kind; }
    bool isOpen() const { return m_open; }
    void close();

    int columnCount() const;
    QString columnName(int index) const;
    // -1 when there is no such column (names match without regard to case).
    int columnIndex(const QString& name) const;

    bool bof() const;
    bool eof() const;
    bool hasCurrent() const;
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    // Makes row 'position' (0-based) current.
    void setAbsolutePosition(int position);

    // Reads a column of the current row (the edit buffer while editing or adding).
    QVariant value(const QString& column) const;
    QVariant value(int index) const;
    // Any row by position, without moving: for grids.
    QVariant valueAt(int position, int index) const;

    // Writes into the edit buffer; needs edit() or addNew() first (else 3020). Text for a
    // DATE column is read by the date test (3464 if it is no date); text for a numeric
    // column must read as a number (3421).
    void setValue(const QString& column, const QVariant& value);

    void edit();
    void addNew();
    // Writes the buffer. After addNew the current row is the one current before addNew
    // and lastModified() is the new row. An edit writes a column only where the row still
    // holds what this set last showed of it (value() on the row, else what edit() read):
    // when another program has written it since, nothing is written and 3197 is thrown;
    // the row then shows what is stored now.
    void update();
    void cancelUpdate();
    EditMode editMode() const { return m_editMode; }

    Bookmark bookmark() const;
    void setBookmark(Bookmark bookmark);
    Bookmark lastModified() const { return m_lastModified; }

    void deleteCurrent();

    // Moves to the first (or next after the current) row that meets the condition, in the
    // set's order. Without a match noMatch() is true and the position does not change.
    void findFirst(const Condition& condition);
    void findNext(const Condition& condition);
    bool noMatch() const { return m_noMatch; }

    // All rows of the set, exact. A long dynaset may open on its last row while the rest
    // of its keyset is still being read (recordCountKnown() false): this and every call
    // that needs a row's position (every move but moveLast, find, bookmark, update,
    // addNew, deleteCurrent, valueAt) then wait for the keyset; reading and editing the
    // current row and moveLast do not.
    int recordCount() const;
    bool recordCountKnown() const { return !rowsPending(); }
    // True when the set has no row; never waits.
    bool isEmpty() const { return rowCount() == 0; }
    // 0-based position of the current row; -1 when there is none.
    int absolutePosition() const;

    // Called before the current row is left, updated, deleted or the set closed; and
    // after another row became current. A bound view uses these.
    void setHooks(std::function<void(RowAction)> before, std::function<void()> after);
    // Called after rows were added, deleted or re-read (for grids).
    void setChangeHook(std::function<void()> changed);
    // Called once the keyset read behind an opened set is complete (recordCountKnown()).
    void setCompletedHook(std::function<void()> completed);

protected:
    RecordSet(RecordSetKind kind) : m_kind(kind) {}

    // What a concrete set provides.
    virtual int rowCount() const = 0;
    virtual QVariant read(int position, int index) const = 0;
    // original: what the row held when it was read, per column; a changed column is
    // written only if it still holds that (else 3197, nothing written).
    virtual void write(int position, const QVariantList& buffer, const QList<bool>& changed,
                       const QVariantList& original) = 0;
    virtual int insert(const QVariantList& buffer, const QList<bool>& changed) = 0;  // returns new position
    virtual void remove(int position) = 0;
    virtual int findRow(const Condition& condition, int from) const = 0;  // -1: none
    virtual Bookmark bookmarkAt(int position) const = 0;
    virtual int positionOf(Bookmark bookmark) const = 0;  // -1: none
    virtual QVariant convertForColumn(int index, const QVariant& value) const = 0;
    // A set opened on its last row alone, its keyset still being read: rowCount() is then
    // 1 and that row's position 0. completeRows() waits for the keyset and returns where
    // that row is in it.
    virtual bool rowsPending() const { return false; }
    virtual int completeRows() { return 0; }
    // For the set: the keyset read behind it arrived (on the set's own thread).
    void rowsArrived() { settle(); }

    QStringList m_columns;

private:
    void requireOpen() const;
    void requireCurrent() const;
    void leaving(RowAction action);
    void moveTo(int position);
    // Waits for a pending keyset; the current row stays current, at its true position.
    void settle() const;

    RecordSetKind m_kind;
    bool m_open = true;
    int m_position = 0;
    bool m_currentDeleted = false;
    EditMode m_editMode = EditMode::None;
    QVariantList m_buffer;
    QList<bool> m_changed;
    QVariantList m_original;                 // the edited row as read, for the update check
    mutable QHash<int, QVariant> m_shown;    // what value() gave of the current row
    int m_editPosition = -1;
    Bookmark m_lastModified = NoBookmark;
    bool m_noMatch = false;
    bool m_inHook = false;
    std::function<void(RowAction)> m_before;
    std::function<void()> m_after;
    std::function<void()> m_changedHook;
    std::function<void()> m_completedHook;
};
