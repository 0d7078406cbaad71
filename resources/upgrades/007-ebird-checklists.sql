-- Version 7: an imported observation is one row, and the values of its checklist (place,
-- time, protocol, effort, comments) one row per checklist: a large import writes one short
-- row and two index entries per sighting. Each import's observations are one range of
-- Observation_ID. EbirdRecords and EbirdKeys stay, as views of the same columns.
DROP TRIGGER SightingsDeleteEbird;

CREATE TABLE EbirdChecklists (
    Checklist_ID      INTEGER PRIMARY KEY,
    SubmissionID      TEXT COLLATE NOCASE,
    StateCode         TEXT COLLATE NOCASE,       -- ISO 3166-2, e.g. US-NY
    County            TEXT COLLATE NOCASE,
    LocationID        TEXT,
    Location          TEXT COLLATE NOCASE,
    Latitude          TEXT,
    Longitude         TEXT,
    Time              TEXT,                      -- as eBird wrote it, e.g. 06:08 PM
    Protocol          TEXT,
    Duration          TEXT,                      -- minutes
    AllObsReported    TEXT,                      -- 1 or 0
    Distance          TEXT,                      -- km
    Area              TEXT,                      -- ha
    Observers         TEXT,
    ChecklistComments TEXT
);

-- Every observation an import wrote. Its key stays when the sighting is deleted (the
-- observation's own values go with it), so that it is never added again.
CREATE TABLE EbirdObservations (
    Observation_ID     INTEGER PRIMARY KEY,
    ObservationKey     TEXT NOT NULL UNIQUE,     -- Submission ID and scientific name, folded, joined by U+001F
    Sighting_ID        INTEGER,                  -- NULL once the sighting is deleted
    Checklist_ID       INTEGER,
    CommonName         TEXT COLLATE NOCASE,
    ScientificName     TEXT COLLATE NOCASE,      -- as eBird wrote it, subspecies and all
    TaxonomicOrder     TEXT,
    Count              TEXT,                     -- a number or "X"
    BreedingCode       TEXT,
    ObservationDetails TEXT,
    MLCatalogNumbers   TEXT
);
CREATE INDEX EbirdObservationsBySighting ON EbirdObservations (Sighting_ID);

ALTER TABLE EbirdImports ADD COLUMN FirstObservation INTEGER;
ALTER TABLE EbirdImports ADD COLUMN LastObservation INTEGER;

-- The records there keep a checklist row each.
INSERT INTO EbirdChecklists (Checklist_ID, SubmissionID, StateCode, County, LocationID, Location, Latitude, Longitude,
                             Time, Protocol, Duration, AllObsReported, Distance, Area, Observers, ChecklistComments)
    SELECT Sighting_ID, SubmissionID, StateCode, County, LocationID, Location, Latitude, Longitude,
           Time, Protocol, Duration, AllObsReported, Distance, Area, Observers, ChecklistComments
    FROM EbirdRecords;
INSERT INTO EbirdObservations (ObservationKey, Sighting_ID, Checklist_ID, CommonName, ScientificName, TaxonomicOrder,
                               Count, BreedingCode, ObservationDetails, MLCatalogNumbers)
    SELECT k.ObservationKey, k.Sighting_ID, r.Sighting_ID, r.CommonName, r.ScientificName, r.TaxonomicOrder,
           r.Count, r.BreedingCode, r.ObservationDetails, r.MLCatalogNumbers
    FROM EbirdKeys k LEFT JOIN EbirdRecords r ON r.Sighting_ID = k.Sighting_ID
    ORDER BY k.Import_ID, k.rowid;
UPDATE EbirdImports SET
    FirstObservation = (SELECT MIN(o.Observation_ID) FROM EbirdKeys k JOIN EbirdObservations o USING (ObservationKey)
                        WHERE k.Import_ID = EbirdImports.Import_ID),
    LastObservation = (SELECT MAX(o.Observation_ID) FROM EbirdKeys k JOIN EbirdObservations o USING (ObservationKey)
                       WHERE k.Import_ID = EbirdImports.Import_ID);
DROP TABLE EbirdKeys;
DROP TABLE EbirdRecords;

CREATE VIEW EbirdRecords AS
    SELECT o.Sighting_ID, c.SubmissionID, o.CommonName, o.ScientificName, o.TaxonomicOrder, o.Count, c.StateCode,
           c.County, c.LocationID, c.Location, c.Latitude, c.Longitude, c.Time, c.Protocol, c.Duration,
           c.AllObsReported, c.Distance, c.Area, c.Observers, o.BreedingCode, o.ObservationDetails,
           c.ChecklistComments, o.MLCatalogNumbers
    FROM EbirdObservations o JOIN EbirdChecklists c ON c.Checklist_ID = o.Checklist_ID
    WHERE o.Sighting_ID IS NOT NULL;
CREATE VIEW EbirdKeys AS
    SELECT o.ObservationKey, i.Import_ID, o.Sighting_ID
    FROM EbirdObservations o JOIN EbirdImports i ON o.Observation_ID BETWEEN i.FirstObservation AND i.LastObservation;

CREATE TRIGGER SightingsDeleteEbird AFTER DELETE ON Sightings
BEGIN
    UPDATE EbirdObservations SET Sighting_ID = NULL, CommonName = NULL, ScientificName = NULL, TaxonomicOrder = NULL,
        Count = NULL, BreedingCode = NULL, ObservationDetails = NULL, MLCatalogNumbers = NULL
    WHERE Sighting_ID = old.Sighting_ID;
END;
