#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Where the starter database's parts come from.
struct StarterSources {
    QString starterDir;    // AviList and the regional checklists; may be missing
    QString isoCodesDir;   // iso-codes' json folder (iso_3166-1.json, iso_3166-2.json)
};

// What went into a starter database.
struct StarterSummary {
    int birds = 0;
    int countries = 0;
    int states = 0;
    QList<QPair<QString, int>> checklists;   // region code, birds on its checklist
    QStringList notes;                       // what was left out and why
};

// Builds a complete Master.mdb at path, which must not exist yet: the latest schema, every
// AviList species in checklist order (Bird_ID 1, 2, ...), the checklist columns NZL and
// PER, the countries with the pseudo-country "US/Canada", and the US states and Canadian
// provinces. A missing starter folder or checklist file leaves that part empty and says so
// in notes. Throws std::runtime_error when iso-codes cannot be read, the
// data breaks a rule (Sequence not increasing, too many birds) or SQLite fails; the
// half-written file is then the caller's to remove.
StarterSummary buildStarterDatabase(const QString& path, const StarterSources& sources);
