#pragma once

#include <QString>
#include <QVariant>
#include <optional>

class Database;

// The region kinds that have checklists, in the order of the window's options.
enum class RegionKindId { Country = 0, State = 1, County = 2 };

// Where the regions of one kind live and which code marks a region without a checklist.
struct RegionTable {
    QString table;
    QString nameColumn;
    QString codeColumn;
    QString placeholder;
    QString unavailableText;   // shown when a region of this kind has no checklist
};

const RegionTable& regionTable(RegionKindId id);

// True when code names no checklist: missing, or the kind's placeholder (compared without
// case, as the database compares text).
bool isPlaceholderCode(const RegionTable& kind, const QVariant& code);

// The names of every region of the kind that has a checklist, in the order of
// compareText(): without regard to case, accented letters with their letter. Throws SorviError.
QStringList checklistRegionNames(Database& db, const RegionTable& kind);

// The code of the first row of the kind's table whose name equals name (compared by the
// database); nullopt when there is none. Throws SorviError.
std::optional<QString> regionCode(Database& db, const RegionTable& kind, const QString& name);

// The recorded test: a checklist value sorting at or after "A", compared without case.
bool isRecorded(const QVariant& value);
