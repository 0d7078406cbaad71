-- Version 10: a checklist goes when the last sighting imported from it is deleted, and a
-- deleted sighting's observation (its key, kept so that it is never added again) names no
-- checklist. A checklist row that no sighting shows is dead weight, and an observation that
-- named one could, once the row number was given again, make Undo Last Import of its own
-- import take another import's checklist.
CREATE INDEX EbirdObservationsByChecklist ON EbirdObservations (Checklist_ID);

DROP TRIGGER SightingsDeleteEbird;
CREATE TRIGGER SightingsDeleteEbird AFTER DELETE ON Sightings
BEGIN
    DELETE FROM EbirdChecklists
    WHERE Checklist_ID = (SELECT Checklist_ID FROM EbirdObservations WHERE Sighting_ID = old.Sighting_ID)
      AND NOT EXISTS (SELECT 1 FROM EbirdObservations o
                      WHERE o.Checklist_ID = EbirdChecklists.Checklist_ID AND o.Sighting_ID IS NOT old.Sighting_ID);
    UPDATE EbirdObservations SET Sighting_ID = NULL, Checklist_ID = NULL, CommonName = NULL, ScientificName = NULL,
        TaxonomicOrder = NULL, Count = NULL, BreedingCode = NULL, ObservationDetails = NULL, MLCatalogNumbers = NULL
    WHERE Sighting_ID = old.Sighting_ID;
END;

-- The orphans deletes left before.
UPDATE EbirdObservations SET Checklist_ID = NULL WHERE Sighting_ID IS NULL AND Checklist_ID IS NOT NULL;
DELETE FROM EbirdChecklists
WHERE NOT EXISTS (SELECT 1 FROM EbirdObservations o WHERE o.Checklist_ID = EbirdChecklists.Checklist_ID);
