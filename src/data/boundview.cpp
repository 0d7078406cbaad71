/*
 * Connects a record set's current row to bound fields. refresh() opens the set and hooks into it:
 * before() runs ahead of a row action, raises validate and writes edited fields, and after() shows
 * the new row and raises reposition. An edit is recognised by comparing a field's text with
 * m_shown, the text it was last given, so whatever fills a field must update both.
 */
#include "boundview.h"

#include "datetext.h"
#include "errors.h"

BoundView::BoundView(QObject* parent)
    : QObject(parent)
{
}

BoundView::~BoundView()
{
    // The owner closes the view (writing pending edits) while it can still report
    // failures; here only the record set is released.
    if (m_recordSet)
        m_recordSet->setHooks({}, {});
}

void BoundView::setDatabaseName(const QString& path)
{
    m_databaseName = path;
}

void BoundView::setRecordSource(const SqlQuery& source)
{
    m_source = source;
}

void BoundView::refresh()
{
    // Comes first: if the write throws, the old record set and the edit are still in place.
    writeFields();
    if (m_recordSet) {
        m_recordSet->setHooks({}, {});
        m_recordSet->setChangeHook({});
        m_recordSet.reset();
    }
    try {
        // A name spelled differently from path() merely goes through Database::open() again, which
        // returns the connection already open on that file.
        if (!m_database || !m_database->isOpen() || m_database->path() != m_databaseName)
            m_database = Database::open(m_databaseName);
        m_recordSet = m_database->openRecordSet(m_source, RecordSetKind::Dynaset);
    } catch (...) {
        // No row is current: the fields must not go on showing the old one.
        showFields();
        emit rowsChanged();
        throw;
    }
    // The hooks are set after the set has opened, so its first row is shown and announced by the
    // calls below.
    m_recordSet->setHooks([this](RowAction action) { before(action); }, [this] { after(); });
    m_recordSet->setChangeHook([this] {
        showFields();
        emit rowsChanged();
    });
    m_recordSet->setCompletedHook([this] { emit countKnown(); });
    showFields();
    emit rowsChanged();
    emit reposition();
}

RecordSet& BoundView::recordSet()
{
    if (!m_recordSet)
        throw SorviError(ErrNotOpen);
    return *m_recordSet;
}

void BoundView::restoreFields()
{
    showFields();
}

void BoundView::showReadOnlyFields()
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (!m_fields.at(i).readOnly)
            continue;
        m_shown[i] = shownText(m_fields.at(i));
        m_fields.at(i).setText(m_shown.at(i));
    }
}

void BoundView::setCaption(const QString& caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    emit captionChanged(caption);
}

void BoundView::bindField(const FieldBinding& binding)
{
    // m_fields and m_shown are parallel lists and must grow together. Binding while a record set
    // is open shows every field again, which replaces unsaved edits, so bind before editing
    // starts.
    m_fields << binding;
    m_shown << QString();
    if (m_recordSet)
        showFields();
}

bool BoundView::fieldsChanged() const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (!m_fields.at(i).readOnly && m_fields.at(i).text() != m_shown.at(i))
            return true;
    }
    return false;
}

void BoundView::writeFields()
{
    if (m_recordSet && m_recordSet->isOpen())
        before(RowAction::Move);
}

void BoundView::close()
{
    if (!m_recordSet)
        return;
    try {
        // The hooks are still on here, so pending edits are written on closing. If that fails the
        // record set is dropped all the same, and the caller gets the error.
        m_recordSet->close();
    } catch (...) {
        m_recordSet->setHooks({}, {});
        m_recordSet.reset();
        throw;
    }
    m_recordSet->setHooks({}, {});
    m_recordSet.reset();
}

void BoundView::pushFields()
{
    for (int i = 0; i < m_fields.size(); ++i) {
        const FieldBinding& field = m_fields.at(i);
        if (!field.readOnly && field.text() != m_shown.at(i))
            m_recordSet->setValue(field.column, field.text());
    }
}

void BoundView::before(RowAction action)
{
    // The update of writeEdits itself: validate was raised and the fields pushed.
    if (m_writingEdits)
        return;
    // Raised before the fields are compared, so text that a directly connected slot puts into a
    // field is written too.
    emit validate(action);
    if (action == RowAction::Update) {
        pushFields();
        return;
    }
    // Leaving a row writes nothing when it is being deleted, when no row is current, when the
    // program has begun its own edit, or when no field was changed.
    if (action == RowAction::Delete || !m_recordSet->hasCurrent() || m_recordSet->editMode() != EditMode::None || !fieldsChanged())
        return;
    writeEdits();
}

void BoundView::writeEdits()
{
    m_recordSet->edit();
    // update() comes back into before() through the hook; the flag stops a second validate and a
    // second push.
    m_writingEdits = true;
    try {
        pushFields();
        m_recordSet->update();
    } catch (const SorviError& e) {
        // Edit mode ends before showFields() runs, so the fields read the row and not the
        // abandoned edit.
        dropEdit();
        // Another program wrote the row: its stored values are shown, as after Update,
        // not the edit that can no longer be saved.
        if (e.number() == ErrDataChanged)
            showFields();
        throw;
    } catch (...) {
        dropEdit();
        throw;
    }
    m_writingEdits = false;
}

void BoundView::dropEdit()
{
    m_writingEdits = false;
    // A write left half done would make the next move drop the edit unwritten.
    if (m_recordSet->editMode() != EditMode::None)
        m_recordSet->cancelUpdate();
}

void BoundView::after()
{
    showFields();
    emit reposition();
}

QString BoundView::shownText(const FieldBinding& binding) const
{
    // A new row being added may have no current row, but its edit mode makes its values readable.
    if (!m_recordSet || !(m_recordSet->hasCurrent() || m_recordSet->editMode() != EditMode::None))
        return QString();
    const QVariant value = m_recordSet->value(binding.column);
    if (value.typeId() == QMetaType::QDate)
        return formatDate(value.toDate());
    return value.toString();
}

void BoundView::showFields()
{
    for (int i = 0; i < m_fields.size(); ++i) {
        const QString text = shownText(m_fields.at(i));
        // text() must give back what setText() was given, or fieldsChanged() would report an edit
        // nobody made.
        m_fields.at(i).setText(text);
        m_shown[i] = text;
    }
}
