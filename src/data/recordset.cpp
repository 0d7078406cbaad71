/*
 * Keeps the cursor, the edit buffer and the hooks of a record set, while reading, writing and
 * finding rows is left to virtual-style primitives such as read(), write() and findRow(). A move
 * checks its target, calls leaving(), whose hook may throw to prevent it, and then moveTo(), which
 * resets the row's state. Editing goes from edit() or addNew() through setValue() to update() or
 * cancelUpdate(). Rows may still be pending after opening, so methods that need true positions
 * call settle() first.
 */
#include "recordset.h"

#include "errors.h"

RecordSet::~RecordSet() = default;

void RecordSet::close()
{
    if (!m_open)
        return;
    // Called while the set is still open, so the hook can read the row; if it throws, the set
    // stays open.
    leaving(RowAction::Close);
    m_open = false;
    m_editMode = EditMode::None;
}

void RecordSet::requireOpen() const
{
    if (!m_open)
        throw SorviError(ErrNotOpen);
}

void RecordSet::requireCurrent() const
{
    requireOpen();
    if (!hasCurrent())
        throw SorviError(ErrNoCurrentRecord);
}

// Runs the before hook. m_inHook keeps it from being called again when the hook itself moves or
// updates, and is cleared on an exception too, or later actions would skip the hook.
void RecordSet::leaving(RowAction action)
{
    if (!m_before || m_inHook)
        return;
    m_inHook = true;
    try {
        m_before(action);
    } catch (...) {
        m_inHook = false;
        throw;
    }
    m_inHook = false;
}

void RecordSet::settle() const
{
    if (!rowsPending())
        return;
    // Logically const: the same row stays current, only its position becomes known.
    auto* self = const_cast<RecordSet*>(this);
    // While rows are pending the current row stands at position 0; completeRows() returns its real
    // place. If that is 41, a position of 0 becomes 41, and so does an edit begun on that row.
    // Other positions, such as -1 before the first row, stay as they are.
    const int position = self->completeRows();
    if (self->m_position == 0)
        self->m_position = position;
    if (self->m_editPosition == 0)
        self->m_editPosition = position;
    if (m_completedHook)
        m_completedHook();
}

// Any edit in progress is dropped without being written. The after hook comes last, so it sees the
// new row with its state already reset.
void RecordSet::moveTo(int position)
{
    m_position = position;
    m_currentDeleted = false;
    m_editMode = EditMode::None;
    m_shown.clear();
    if (m_after)
        m_after();
}

int RecordSet::columnCount() const
{
    return int(m_columns.size());
}

QString RecordSet::columnName(int index) const
{
    return m_columns.value(index);
}

// The full name is tried first, so a column whose own name contains a dot is still found; only
// then is the part after the last dot looked up. Gives -1 when neither matches.
int RecordSet::columnIndex(const QString& name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    // "Sightings.Bird_ID" names the column Bird_ID.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? columnIndex(name.mid(dot + 1)) : -1;
}

bool RecordSet::bof() const
{
    return m_position < 0 || rowCount() == 0;
}

bool RecordSet::eof() const
{
    return m_position >= rowCount() || rowCount() == 0;
}

bool RecordSet::hasCurrent() const
{
    return m_open && !m_currentDeleted && m_position >= 0 && m_position < rowCount();
}

void RecordSet::moveFirst()
{
    requireOpen();
    settle();
    if (rowCount() == 0)
        throw SorviError(ErrNoCurrentRecord);
    leaving(RowAction::Move);
    moveTo(0);
}

// Does not call settle(), unlike the other moves: the last row is taken from rowCount() as it
// stands, without completing pending rows.
void RecordSet::moveLast()
{
    requireOpen();
    if (rowCount() == 0)
        throw SorviError(ErrNoCurrentRecord);
    leaving(RowAction::Move);
    moveTo(rowCount() - 1);
}

void RecordSet::moveNext()
{
    requireOpen();
    settle();
    // Deleting the last of five rows leaves position 4 with a count of 4. That is not yet a move
    // past the end, so the deleted case is let through and ends at eof.
    if (m_position >= rowCount() && !m_currentDeleted)
        throw SorviError(ErrNoCurrentRecord);
    leaving(RowAction::Move);
    // After a delete the row that followed it has moved into its place.
    const int next = m_currentDeleted ? m_position : m_position + 1;
    moveTo(qMin(next, rowCount()));
}

void RecordSet::movePrevious()
{
    requireOpen();
    settle();
    if (m_position < 0)
        throw SorviError(ErrNoCurrentRecord);
    leaving(RowAction::Move);
    // From eof in a set of five, 5 becomes 4, the last row; from row 0 the result is -1, which is
    // bof. After a delete at 2 it goes to 1.
    moveTo(qMax(qMin(m_position, rowCount()) - 1, -1));
}

void RecordSet::setAbsolutePosition(int position)
{
    requireOpen();
    settle();
    if (position < 0 || position >= rowCount())
        throw SorviError(ErrNoCurrentRecord);
    leaving(RowAction::Move);
    moveTo(position);
}

QVariant RecordSet::value(const QString& column) const
{
    const int index = columnIndex(column);
    if (index < 0)
        throw SorviError(ErrItemNotFound, QStringLiteral("Item not found in this collection: %1.").arg(column));
    return value(index);
}

QVariant RecordSet::value(int index) const
{
    requireOpen();
    if (index < 0 || index >= columnCount())
        throw SorviError(ErrItemNotFound);
    // During an edit the buffer answers, so a new record can be read although it has no row yet.
    if (m_editMode != EditMode::None)
        return m_buffer.at(index);
    requireCurrent();
    const QVariant v = read(m_position, index);
    // Remembered until the row is left or read afresh, for edit() to use as the value the user
    // saw.
    m_shown.insert(index, v);
    return v;
}

// Reads any row without moving. A position or column out of range gives an invalid QVariant
// instead of an exception, and nothing is noted in m_shown.
QVariant RecordSet::valueAt(int position, int index) const
{
    requireOpen();
    settle();
    if (position < 0 || position >= rowCount() || index < 0 || index >= columnCount())
        return QVariant();
    return read(position, index);
}

void RecordSet::setValue(const QString& column, const QVariant& value)
{
    requireOpen();
    if (m_editMode == EditMode::None)
        throw SorviError(ErrUpdateWithoutEdit);
    const int index = columnIndex(column);
    if (index < 0)
        throw SorviError(ErrItemNotFound, QStringLiteral("Item not found in this collection: %1.").arg(column));
    m_buffer[index] = convertForColumn(index, value);
    // Marked even when the new value equals the old one, so update() will write it.
    m_changed[index] = true;
}

void RecordSet::edit()
{
    requireCurrent();
    if (m_kind == RecordSetKind::Snapshot)
        throw SorviError(ErrNotUpdatable);
    m_buffer.clear();
    for (int i = 0; i < columnCount(); ++i)
        m_buffer << read(m_position, i);
    // The check on update compares with what was shown, which may be older than this read.
    m_original = m_buffer;
    // If 3 was shown and the row now holds 4, m_original keeps 3 while the buffer starts with 4,
    // so write() can detect the difference.
    for (auto it = m_shown.constBegin(); it != m_shown.constEnd(); ++it)
        m_original[it.key()] = it.value();
    m_changed = QList<bool>(columnCount(), false);
    m_editPosition = m_position;
    m_editMode = EditMode::Editing;
}

void RecordSet::addNew()
{
    requireOpen();
    if (m_kind == RecordSetKind::Snapshot)
        throw SorviError(ErrNotUpdatable);
    settle();
    // The hook runs before the buffer is replaced; if it throws, an edit in progress is kept.
    leaving(RowAction::AddNew);
    m_buffer = QVariantList(columnCount());
    m_changed = QList<bool>(columnCount(), false);
    m_editMode = EditMode::Adding;
}

void RecordSet::update()
{
    requireOpen();
    if (m_editMode == EditMode::None)
        throw SorviError(ErrUpdateWithoutEdit);
    // An edit begun while rows were pending holds a provisional m_editPosition, which must be
    // corrected before write() uses it.
    settle();
    leaving(RowAction::Update);
    if (m_editMode == EditMode::Editing) {
        // Without a changed column nothing is written, but the row still counts as last modified
        // and the change hook runs.
        if (m_changed.contains(true)) {
            try {
                write(m_editPosition, m_buffer, m_changed, m_original);
            } catch (const SorviError& e) {
                // The remembered values are out of date; forgetting them lets a new edit() start
                // from what the row holds now. The edit mode stays on, since it ends only after
                // success.
                if (e.number() == ErrDataChanged)
                    m_shown.clear();
                throw;
            }
            // The row is read again from here on.
            m_shown.clear();
        }
        m_lastModified = bookmarkAt(m_editPosition);
    } else {
        const int added = insert(m_buffer, m_changed);
        m_lastModified = bookmarkAt(added);
    }
    m_editMode = EditMode::None;
    if (m_changedHook)
        m_changedHook();
}

void RecordSet::cancelUpdate()
{
    requireOpen();
    if (m_editMode == EditMode::None)
        throw SorviError(ErrUpdateWithoutEdit);
    m_editMode = EditMode::None;
}

Bookmark RecordSet::bookmark() const
{
    requireCurrent();
    // A bookmark has to be made from the final position, not the provisional 0.
    settle();
    return bookmarkAt(m_position);
}

void RecordSet::setBookmark(Bookmark bookmark)
{
    requireOpen();
    settle();
    // Looked up before leaving(), so an invalid bookmark neither calls the hook nor moves.
    const int position = positionOf(bookmark);
    if (position < 0)
        throw SorviError(ErrInvalidBookmark);
    leaving(RowAction::Move);
    moveTo(position);
}

void RecordSet::deleteCurrent()
{
    requireCurrent();
    if (m_kind == RecordSetKind::Snapshot)
        throw SorviError(ErrNotUpdatable);
    settle();
    leaving(RowAction::Delete);
    remove(m_position);
    // The position stays, but hasCurrent() is false until the next moveTo(); moveNext() and
    // findNext() then start at this same position.
    m_currentDeleted = true;
    m_editMode = EditMode::None;
    if (m_changedHook)
        m_changedHook();
}

void RecordSet::findFirst(const Condition& condition)
{
    requireOpen();
    settle();
    const int found = findRow(condition, 0);
    m_noMatch = found < 0;
    // Without a match the current row, any edit and the hooks are left alone; only m_noMatch
    // tells.
    if (found < 0)
        return;
    leaving(RowAction::Move);
    moveTo(found);
}

void RecordSet::findNext(const Condition& condition)
{
    requireOpen();
    settle();
    // Before the first row the search starts at 0, otherwise after the current row. On the last of
    // five rows it would start at 5, so findRow() is not called.
    const int from = m_position < 0 ? 0 : (m_currentDeleted ? m_position : m_position + 1);
    const int found = from < rowCount() ? findRow(condition, from) : -1;
    m_noMatch = found < 0;
    if (found < 0)
        return;
    leaving(RowAction::Move);
    moveTo(found);
}

// The count is exact because pending rows are completed first, which can make this call wait.
int RecordSet::recordCount() const
{
    requireOpen();
    settle();
    return rowCount();
}

int RecordSet::absolutePosition() const
{
    if (hasCurrent())
        settle();
    // Asked again because settle() can run the completed hook, which may change the current row.
    // Without one the result is -1.
    return hasCurrent() ? m_position : -1;
}

// Replaces both hooks together; an empty function switches that hook off.
void RecordSet::setHooks(std::function<void(RowAction)> before, std::function<void()> after)
{
    m_before = std::move(before);
    m_after = std::move(after);
}

void RecordSet::setChangeHook(std::function<void()> changed)
{
    m_changedHook = std::move(changed);
}

void RecordSet::setCompletedHook(std::function<void()> completed)
{
    m_completedHook = std::move(completed);
}
