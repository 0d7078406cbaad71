/*
 * Maps error numbers to their fixed texts and builds the exception that carries them. SorviError
 * takes the caller's text, or the catalogue text when that is empty, and passes it with the number
 * through standardMessage to form what(). Number and bare text are also kept apart, so a handler
 * can test one and show the other.
 */
#include "errors.h"

#include <QHash>

QString errorText(int number)
{
    // Built once, on the first call; the language makes other threads wait for that
    // initialisation, and later calls only read the table.
    static const QHash<int, QString> texts = {
        {ErrOverflow, QStringLiteral("Overflow")},
        {ErrTypeMismatch, QStringLiteral("Type mismatch")},
        {ErrInternal, QStringLiteral("Internal error")},
        {ErrEngine, QStringLiteral("Database engine error.")},
        {ErrUpdateWithoutEdit, QStringLiteral("Update or CancelUpdate without AddNew or Edit.")},
        {ErrNoCurrentRecord, QStringLiteral("No current record.")},
        {ErrDuplicateKey, QStringLiteral("The changes you requested were not successful because they would create duplicate values in the index or primary key.")},
        {ErrFileNotFound, QStringLiteral("Could not find file.")},
        {ErrReadOnly, QStringLiteral("Cannot update. Database or object is read-only.")},
        {ErrPassword, QStringLiteral("Not a valid password.")},
        {ErrDiskIO, QStringLiteral("Disk or network error.")},
        {ErrFileInUse, QStringLiteral("Could not use the file; file already in use.")},
        {ErrCorrupt, QStringLiteral("Cannot open database. The file may be damaged.")},
        {ErrCannotOpen, QStringLiteral("The database engine cannot open the file.")},
        {ErrTooFewParameters, QStringLiteral("Too few parameters.")},
        {ErrSyntax, QStringLiteral("Syntax error in query expression.")},
        {ErrInvalidBookmark, QStringLiteral("Not a valid bookmark.")},
        {ErrDataChanged, QStringLiteral("The data has been changed by another program since it was read; nothing was saved.")},
        {ErrNoSuchTable, QStringLiteral("The database engine cannot find the input table or query.")},
        {ErrInvalidName, QStringLiteral("Not a valid name.")},
        {ErrItemNotFound, QStringLiteral("Item not found in this collection.")},
        {ErrNotUpdatable, QStringLiteral("This Recordset is not updatable.")},
        {ErrUnrecognizedFormat, QStringLiteral("Unrecognized database format.")},
        {ErrConstraint, QStringLiteral("The value is prohibited by the field's validation rule.")},
        {ErrNotOpen, QStringLiteral("Object invalid or no longer set.")},
        {ErrConversion, QStringLiteral("Data type conversion error.")},
        {ErrDataTypeMismatch, QStringLiteral("Data type mismatch in criteria expression.")},
        {ErrReportFile, QStringLiteral("Invalid file name.")},
        {ErrReportFormula, QStringLiteral("Error in formula.")},
        {ErrReportTemplate, QStringLiteral("Unable to load report.")},
        {ErrReportField, QStringLiteral("Unknown table or field.")},
        {ErrReportDatabase, QStringLiteral("The report could not read the database.")},
        {ErrReportOutput, QStringLiteral("The report could not be written.")},
        {ErrBackup, QStringLiteral("The backup could not be made.")},
    };
    // A number without an entry still gets a text, so an error built from it is not left blank.
    return texts.value(number, QStringLiteral("Application-defined or object-defined error."));
}

QString standardMessage(int number, const QString& text)
{
    // The sign position of a non-negative number is a blank.
    const QString digits = number < 0 ? QString::number(number) : QLatin1Char(' ') + QString::number(number);
    // 6 with the text Overflow gives " 6 - Overflow"; -6 would give "-6 - Overflow", since
    // QString::number supplies the minus itself.
    return digits + QStringLiteral(" - ") + text;
}

// The base class is constructed before the members, so its message is worked out from the
// parameters and not from m_number or m_text. what() holds it as UTF-8 with the number in front,
// while m_text stays without the number.
SorviError::SorviError(int number, const QString& text)
    : std::runtime_error(standardMessage(number, text.isEmpty() ? errorText(number) : text).toStdString()),
      m_number(number),
      m_text(text.isEmpty() ? errorText(number) : text)
{
}
