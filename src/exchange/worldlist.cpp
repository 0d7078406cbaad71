/*
 * Reads a world list from CSV into entries, checking each row as it goes. Columns are found by
 * their header names, so their order in the file does not matter. The first fault ends the read
 * with an exception that names the file, so a caller never gets part of a list.
 */
#include "worldlist.h"

#include "csvtable.h"
#include "data/errors.h"

#include <stdexcept>

namespace {

[[noreturn]] void badFile(const QString& path, const QString& what)
{
    throw SorviError(ErrUnrecognizedFormat, QStringLiteral("'%1' is not a usable world list: %2").arg(path, what));
}

} // namespace

bool isExtinctStatus(const QString& status)
{
    // "Possibly extinct" gives true; "Extinct in the Wild" holds the word too, but the second test
    // turns it to false.
    return status.contains(QStringLiteral("extinct"), Qt::CaseInsensitive) &&
           !status.contains(QStringLiteral("in the Wild"), Qt::CaseInsensitive);
}

QList<WorldListEntry> readWorldList(const QString& path)
{
    CsvTable table;
    int columns[10] = {};
    const char* const names[10] = {"Sequence", "Scientific_name", "English_name_AviList", "English_name_Clements_v2024",
                                   "Species_code_Cornell_Lab", "AvibaseID", "Order", "Family", "Family_English_name",
                                   "Extinct_or_possibly_extinct"};
    // Errors from the CSV reader are rethrown through badFile(), so they name the path like the
    // row checks below.
    try {
        table = CsvTable::read(path);
        for (int i = 0; i < 10; ++i)
            columns[i] = table.requireColumn(QString::fromLatin1(names[i]));
    } catch (const std::runtime_error& e) {
        badFile(path, QString::fromUtf8(e.what()));
    }
    QList<WorldListEntry> entries;
    qlonglong last = 0;
    // Counts the header as row 1, so the first data row is reported as row 2.
    int line = 1;
    for (const QStringList& row : table.rows()) {
        ++line;
        const auto field = [&](int i) { return CsvTable::field(row, columns[i]).trimmed(); };
        WorldListEntry entry;
        bool ok = false;
        entry.sequence = field(0).toLongLong(&ok);
        // The first row may start at any number; after it each must be greater, so 5 followed by 5
        // is refused. Gaps are fine.
        if (!ok || (!entries.isEmpty() && entry.sequence <= last))
            badFile(path, QStringLiteral("row %1: Sequence \"%2\" does not follow %3").arg(line).arg(field(0)).arg(last));
        last = entry.sequence;
        entry.scientificName = field(1);
        entry.englishName = field(2);
        if (entry.scientificName.isEmpty() || entry.englishName.isEmpty())
            badFile(path, QStringLiteral("row %1 has no scientific or English name").arg(line));
        entry.clementsName = field(3);
        entry.speciesCode = field(4);
        entry.avibaseId = field(5);
        entry.taxonOrder = field(6);
        entry.family = field(7);
        entry.familyEnglish = field(8);
        entry.extinct = isExtinctStatus(field(9));
        entries.append(entry);
    }
    if (entries.isEmpty())
        badFile(path, QStringLiteral("it lists no species"));
    return entries;
}
