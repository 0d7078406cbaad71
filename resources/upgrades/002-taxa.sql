-- Version 2: what the world list says of each bird, and the ISO 3166 codes of the regions.
-- Imports match birds by scientific name and regions by code through these; the six
-- original tables keep their columns.

-- One row per RegionData bird that the world list knows (a bird added by hand has none).
CREATE TABLE Taxa (
    Bird_ID        INTEGER PRIMARY KEY,          -- RegionData.Bird_ID
    ScientificName TEXT NOT NULL COLLATE NOCASE,
    ClementsName   TEXT COLLATE NOCASE,          -- English name in the Clements list
    SpeciesCode    TEXT COLLATE NOCASE,          -- eBird species code
    TaxonOrder     TEXT COLLATE NOCASE,          -- e.g. Passeriformes
    Family         TEXT COLLATE NOCASE,          -- e.g. Turdidae
    FamilyEnglish  TEXT COLLATE NOCASE,          -- e.g. Thrushes
    AvibaseID      TEXT COLLATE NOCASE,
    Extinct        INTEGER NOT NULL DEFAULT 0 CHECK (Extinct IN (0, 1))
);
CREATE INDEX TaxaByScientificName ON Taxa (ScientificName);
CREATE INDEX TaxaByClementsName ON Taxa (ClementsName);
CREATE INDEX TaxaByAvibaseID ON Taxa (AvibaseID);

-- A bird's status on a regional list, as its source gives it ("Endemic", "Divagante").
CREATE TABLE TaxaStatus (
    Bird_ID    INTEGER NOT NULL,
    RegionCode TEXT NOT NULL COLLATE NOCASE,     -- the checklist column, e.g. NZL
    Status     TEXT NOT NULL COLLATE NOCASE,
    PRIMARY KEY (Bird_ID, RegionCode)
);

-- ISO 3166 codes and the names the region lists use: countries by alpha-2 code ("NZ"),
-- states and provinces by subdivision code ("US-NY").
CREATE TABLE IsoRegions (
    Code TEXT PRIMARY KEY COLLATE NOCASE,
    Name TEXT NOT NULL COLLATE NOCASE,
    Kind TEXT NOT NULL CHECK (Kind IN ('country', 'subdivision'))
);
