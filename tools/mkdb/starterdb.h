#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Where the starter database's parts come from.
struct StarterSources {
    QString starterDir;    // the fact files of AviList and the regional checklists (data/); may be missing
    QString isoCodesDir;   // iso-codes' json folder (iso_3166-1.json, iso_3166-2.json)
};

// What went into a starter database.
struct StarterSummary {
    int birds = 0;
    int countries = 0;
    int states = 0;
    int subdivisions = 0;                    // ISO 3166-2 rows of IsoRegions
    QList<QPair<QString, int>> checklists;   // region code, birds on its checklist
    QStringList notes;                       // what was left out and why
};

// Builds a complete Master.mdb at path, which must not exist yet: the latest schema, every
// AviList species in checklist order (Bird_ID 1, 2, ...) with its Taxa row, the checklist
// columns NZL and PER holding the birds still to be seen there (every listed bird's status
// in TaxaStatus), the countries by the names birders use with the pseudo-country
// "US/Canada", the US states and Canadian provinces, and IsoRegions: every ISO 3166-1
// alpha-2 code by its Countries name and every ISO 3166-2 code by its name. A missing
// starter folder or checklist file leaves that part empty and says so in notes. Throws
// std::runtime_error (SorviError for the bird list) when iso-codes cannot be read, the data
// breaks a rule (Sequence not increasing, a bird without a name, too many birds) or SQLite
// fails; the half-written file is then the caller's to remove.
StarterSummary buildStarterDatabase(const QString& path, const StarterSources& sources);
