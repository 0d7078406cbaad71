-- Version 3: records brought in from eBird. An import can run again on a newer download:
-- each eBird observation is known by its checklist (Submission ID) and scientific name,
-- and that key stays when the user deletes its sighting, so it is never added again.

-- One row per import, the newest last; Undo Last Import takes the newest away.
CREATE TABLE EbirdImports (
    Import_ID  INTEGER PRIMARY KEY,
    FileName   TEXT NOT NULL,
    ImportedAt TEXT NOT NULL                     -- ISO date and time
);

-- Every observation an import wrote. Sighting_ID is NULL once the sighting is deleted.
CREATE TABLE EbirdKeys (
    SubmissionID   TEXT NOT NULL COLLATE NOCASE,
    ScientificName TEXT NOT NULL COLLATE NOCASE, -- as eBird wrote it, subspecies and all
    Import_ID      INTEGER NOT NULL,
    Sighting_ID    INTEGER,
    PRIMARY KEY (SubmissionID, ScientificName)
);
CREATE INDEX EbirdKeysByImport ON EbirdKeys (Import_ID);
CREATE INDEX EbirdKeysBySighting ON EbirdKeys (Sighting_ID);

-- What eBird said of an imported sighting that the sighting's own columns do not hold.
CREATE TABLE EbirdRecords (
    Sighting_ID        INTEGER PRIMARY KEY,      -- Sightings.Sighting_ID
    SubmissionID       TEXT COLLATE NOCASE,
    CommonName         TEXT COLLATE NOCASE,
    ScientificName     TEXT COLLATE NOCASE,
    TaxonomicOrder     TEXT,
    Count              TEXT,                     -- a number or "X"
    StateCode          TEXT COLLATE NOCASE,      -- ISO 3166-2, e.g. US-NY
    County             TEXT COLLATE NOCASE,
    LocationID         TEXT,
    Location           TEXT COLLATE NOCASE,
    Latitude           TEXT,
    Longitude          TEXT,
    Time               TEXT,                     -- as eBird wrote it, e.g. 06:08 PM
    Protocol           TEXT,
    Duration           TEXT,                     -- minutes
    AllObsReported     TEXT,                     -- 1 or 0
    Distance           TEXT,                     -- km
    Area               TEXT,                     -- ha
    Observers          TEXT,
    BreedingCode       TEXT,
    ObservationDetails TEXT,
    ChecklistComments  TEXT,
    MLCatalogNumbers   TEXT
);

-- The list rows an import added (Sites, Counties, States, Countries), for its undo.
CREATE TABLE EbirdAddedEntries (
    Import_ID INTEGER NOT NULL,
    ListTable TEXT NOT NULL,
    Row_ID    INTEGER NOT NULL
);

-- A deleted sighting takes its eBird values with it, and its key forgets the row number,
-- which a later sighting may be given again.
CREATE TRIGGER SightingsDeleteEbird AFTER DELETE ON Sightings
BEGIN
    DELETE FROM EbirdRecords WHERE Sighting_ID = old.Sighting_ID;
    UPDATE EbirdKeys SET Sighting_ID = NULL WHERE Sighting_ID = old.Sighting_ID;
END;
