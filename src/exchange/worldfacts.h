#pragma once

#include <QString>

class Database;

// A file made before the world list's facts were kept (or converted without a starter
// database) has empty Taxa, TaxaStatus and IsoRegions tables, so an eBird import could
// match neither its birds by scientific name nor its regions by code. This fills what is
// empty from the starter database: the ISO codes as they stand, and each bird's taxon and
// statuses where a bird of the same name is in the starter's list (a bird renamed or added
// by hand gets none). A table that holds rows is left alone, so a bird list updated since
// keeps its own facts (statuses are added beside any there). Does nothing for a read-only
// file, a file not at this Sorvi's schema version, or when starterFile is missing.
// Returns whether it wrote anything. Throws SorviError when the starter cannot be read.
bool fillWorldFacts(Database& db, const QString& starterFile);

// The same facts for a read-only look (a dry run's plan): copied into temporary tables of
// this connection, which stand in for the file's empty ones until it closes. The file is
// not written.
bool lendWorldFacts(Database& db, const QString& starterFile);
