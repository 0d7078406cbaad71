/*
 * Describes the three kinds of region and finds which regions have a checklist. regionTable()
 * supplies a kind's table, columns and placeholder code, and the two lookups read that table
 * afresh on each call: one lists the names to offer, the other turns a name into its code.
 * isRecorded() judges a single checklist value.
 */
#include "regiontable.h"

#include "data/database.h"
#include "data/recordset.h"
#include "data/textfold.h"

#include <algorithm>
#include <array>

const RegionTable& regionTable(RegionKindId id)
{
    static const std::array<RegionTable, 3> kinds{{
        {QStringLiteral("Countries"), QStringLiteral("Country"), QStringLiteral("countryID"),
         QStringLiteral("XXX"),
         QStringLiteral("A checklist does not exist for this Country. Can not prepare report.")},
        {QStringLiteral("States"), QStringLiteral("StateName"), QStringLiteral("StateCode"),
         QStringLiteral("XX"),
         QStringLiteral("A checklist does not exist for this State. Can not prepare report.")},
        {QStringLiteral("Counties"), QStringLiteral("County"), QStringLiteral("countyID"),
         QStringLiteral("XXX"),
         QStringLiteral("A checklist does not exist for this County. Can not prepare report.")},
    }};
    // The enum value is the index, so the entries above must stay in the order of RegionKindId.
    return kinds[static_cast<size_t>(id)];
}

bool isPlaceholderCode(const RegionTable& kind, const QVariant& code)
{
    return !code.isValid() || code.isNull()
        || code.toString().compare(kind.placeholder, Qt::CaseInsensitive) == 0;
}

QStringList checklistRegionNames(Database& db, const RegionTable& kind)
{
    QStringList names;
    auto rows = db.openRecordSet(kind.table, RecordSetKind::Snapshot);
    const int nameIndex = rows->columnIndex(kind.nameColumn);
    const int codeIndex = rows->columnIndex(kind.codeColumn);
    for (; !rows->eof(); rows->moveNext()) {
        if (!isPlaceholderCode(kind, rows->value(codeIndex)))
            names.append(rows->value(nameIndex).toString());
    }
    sortTexts(names);
    return names;
}

std::optional<QString> regionCode(Database& db, const RegionTable& kind, const QString& name)
{
    auto rows = db.openRecordSet(kind.table, RecordSetKind::Snapshot);
    // Placeholder codes are returned like others; checklistRegionNames() is what leaves their rows
    // out.
    rows->findFirst(Condition{kind.nameColumn, CompareOp::Equal, name});
    if (rows->noMatch() || !rows->hasCurrent())
        return std::nullopt;
    return rows->value(kind.codeColumn).toString();
}

bool isRecorded(const QVariant& value)
{
    // "A" itself counts, as do "a" and "T"; a null value or "1" sorts before it and does not.
    return value.toString().compare(QStringLiteral("A"), Qt::CaseInsensitive) >= 0;
}
