/*
 * Finds columns and tables by a linear scan; of names that differ only in case, the first wins.
 */
#include "oldtables.h"

int OldTable::column(const QString& wanted) const
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The pointer aims into tables, so it lasts only until that list changes.
const OldTable* OldDatabase::table(const QString& wanted) const
{
    for (const OldTable& t : tables) {
        if (t.name.compare(wanted, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}
