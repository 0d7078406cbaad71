#pragma once

#include <QString>
#include <stdexcept>

// The one catalogue of error numbers. Numbers are stable: messages and tests rely on them.
enum ErrorNumber : int {
    ErrOverflow = 6,                 // a 16-bit value out of range
    ErrTypeMismatch = 13,
    ErrInternal = 51,                // a failure the program did not foresee
    ErrEngine = 3000,                // any other engine failure, with the engine's own text
    ErrUpdateWithoutEdit = 3020,
    ErrNoCurrentRecord = 3021,
    ErrDuplicateKey = 3022,
    ErrFileNotFound = 3024,
    ErrReadOnly = 3027,
    ErrPassword = 3031,              // a file protected by a password it was not given
    ErrDiskIO = 3043,
    ErrFileInUse = 3045,
    ErrCorrupt = 3049,
    ErrCannotOpen = 3051,
    ErrTooFewParameters = 3061,
    ErrSyntax = 3075,
    ErrInvalidBookmark = 3159,
    ErrDataChanged = 3197,           // the row no longer holds what was read: another program wrote it
    ErrNoSuchTable = 3078,
    ErrInvalidName = 3125,           // a region code that is no plain identifier or no column
    ErrItemNotFound = 3265,          // unknown field of a record set
    ErrNotUpdatable = 3326,
    ErrUnrecognizedFormat = 3343,
    ErrConstraint = 3317,            // a validation rule (CHECK, NOT NULL) refused the value
    ErrNotOpen = 3420,
    ErrConversion = 3421,
    ErrDataTypeMismatch = 3464,
    ErrReportFile = 20507,           // missing or unreadable template
    ErrReportFormula = 20515,        // selection formula, sort key or formula value rejected
    ErrReportTemplate = 20525,       // malformed template
    ErrReportField = 20530,          // unknown table or field in a formula or template
    ErrReportDatabase = 20599,       // the report's query failed
    ErrReportOutput = 20600,         // writing PDF or CSV failed
    ErrBackup = 20700,               // a backup or restore failed; the copies and the file are as before
};

// The fixed text of a catalogue number ("No current record.").
QString errorText(int number);

// " 3021 - No current record.": the number with a blank for its sign, " - ", the text.
QString standardMessage(int number, const QString& text);

// Every failure of the data and report layers is thrown as this.
class SorviError : public std::runtime_error {
public:
    // text empty: the catalogue text of number.
    explicit SorviError(int number, const QString& text = QString());
    int number() const { return m_number; }
    QString text() const { return m_text; }
    // The standard message of this error.
    QString message() const { return standardMessage(m_number, m_text); }

private:
    int m_number;
    QString m_text;
};
