-- Version 6: an eBird observation is known by one text, its Submission ID and scientific
-- name folded and joined by U+001F, compared byte for byte: a large import writes one short
-- row per sighting and keeps a single index of text in order.
-- Older keys are lowered here only in ASCII; the import folds every key it reads.
DROP TRIGGER SightingsDeleteEbird;

CREATE TABLE EbirdKeysByText (
    ObservationKey TEXT NOT NULL UNIQUE,
    Import_ID      INTEGER NOT NULL,
    Sighting_ID    INTEGER                     -- NULL once the sighting is deleted
);
INSERT INTO EbirdKeysByText (ObservationKey, Import_ID, Sighting_ID)
    SELECT lower(SubmissionID) || char(31) || lower(ScientificName), Import_ID, Sighting_ID FROM EbirdKeys;
DROP TABLE EbirdKeys;
ALTER TABLE EbirdKeysByText RENAME TO EbirdKeys;
CREATE INDEX EbirdKeysByImport ON EbirdKeys (Import_ID);
CREATE INDEX EbirdKeysBySighting ON EbirdKeys (Sighting_ID);

CREATE TRIGGER SightingsDeleteEbird AFTER DELETE ON Sightings
BEGIN
    DELETE FROM EbirdRecords WHERE Sighting_ID = old.Sighting_ID;
    UPDATE EbirdKeys SET Sighting_ID = NULL WHERE Sighting_ID = old.Sighting_ID;
END;
