#pragma once

// What the eBird tests give a test database: the world list's species as birds with their
// taxa (from the starter AviList facts in data/), and the ISO names of the fixture's regions, less
// Indonesia's, which the import must then name by code.
#include "exchange/csvreader.h"
#include "testsupport.h"

#include "data/database.h"
#include "data/statement.h"

#include <QTest>

inline QString ebirdFixture()
{
    return qEnvironmentVariable("SORVI_FIXTURES_DIR") + QStringLiteral("/ebird/ebird_export_fixture_jimchurches.csv");
}

// Birds from Bird_ID 100 on, in checklist order, each with its Taxa row.
inline void addWorldBirds(Database& db)
{
    const QString path = qEnvironmentVariable("SORVI_STARTER_DIR") + QStringLiteral("/avilist-v2025.csv");
    const QList<CsvRecord> records = parseCsv(readUtf8File(path), path);
    const QStringList header = records.front().fields;
    auto column = [&](const char* name) { return int(header.indexOf(QString::fromLatin1(name))); };
    const int scientific = column("Scientific_name"), english = column("English_name_AviList"),
              clements = column("English_name_Clements_v2024"), code = column("Species_code_Cornell_Lab"),
              order = column("Order"), family = column("Family"), familyEnglish = column("Family_English_name"),
              avibase = column("AvibaseID"), extinct = column("Extinct_or_possibly_extinct");
    Transaction transaction(db);
    Statement bird(db, QStringLiteral("INSERT INTO RegionData (Bird_ID, Name, SortOrder) VALUES (?1, ?2, ?3)"));
    Statement taxon(db, QStringLiteral("INSERT INTO Taxa (Bird_ID, ScientificName, ClementsName, SpeciesCode, TaxonOrder, "
                                       "Family, FamilyEnglish, AvibaseID, Extinct) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"));
    for (qsizetype i = 1; i < records.size(); ++i) {
        const QStringList& f = records[i].fields;
        const int id = int(99 + i);
        bird.bind({id, f[english], id * 10});
        bird.run();
        taxon.bind({id, f[scientific], f[clements], f[code], f[order], f[family], f[familyEnglish], f[avibase],
                    f[extinct].isEmpty() ? 0 : 1});
        taxon.run();
    }
    transaction.commit();
}

inline void addIsoRegions(Database& db)
{
    db.execute(QStringLiteral(
        "INSERT INTO IsoRegions (Code, Name, Kind) VALUES ('AU', 'Australia', 'country'), ('IN', 'India', 'country'), "
        "('US', 'USA', 'country'), ('AU-ACT', 'Australian Capital Territory', 'subdivision'), "
        "('AU-NSW', 'New South Wales', 'subdivision'), ('AU-QLD', 'Queensland', 'subdivision'), "
        "('AU-WA', 'Western Australia', 'subdivision'), ('IN-GA', 'Goa', 'subdivision'), "
        "('US-NY', 'New York', 'subdivision')"));
}

// The test folder's fixture data plus the world's birds, the region codes and Australia
// already in the country list.
inline void prepareEbirdDatabase(Database& db)
{
    addWorldBirds(db);
    addIsoRegions(db);
    db.execute(QStringLiteral("INSERT INTO Countries (Country, countryID) VALUES ('Australia', 'XXX')"));
}
