#pragma once

#include <QList>
#include <QString>

// One species of a world list file in AviList's columns (Sequence, Scientific_name,
// English_name_AviList, English_name_Clements_v2024, Species_code_Cornell_Lab, AvibaseID,
// Order, Family, Family_English_name, Extinct_or_possibly_extinct).
struct WorldListEntry {
    qlonglong sequence = 0;
    QString scientificName;
    QString englishName;
    QString clementsName;
    QString speciesCode;
    QString taxonOrder;
    QString family;
    QString familyEnglish;
    QString avibaseId;
    bool extinct = false;
};

// Reads a world list file, in checklist order. Throws SorviError 3343 naming the file
// and what is wrong: a missing column, a Sequence that does not increase, an empty name.
QList<WorldListEntry> readWorldList(const QString& path);

// AviList's extinct column: extinct or possibly extinct; "in the Wild" does not count.
bool isExtinctStatus(const QString& status);
