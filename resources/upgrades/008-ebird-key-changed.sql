-- Version 8: a sighting given another key (the sighting window can change Sighting_ID)
-- keeps its eBird observation: what eBird said of it goes with it, a later import of the
-- same download adds nothing, and Undo Last Import still takes it away.
CREATE TRIGGER SightingsKeyChangedEbird AFTER UPDATE OF Sighting_ID ON Sightings
    WHEN new.Sighting_ID IS NOT old.Sighting_ID
BEGIN
    UPDATE EbirdObservations SET Sighting_ID = new.Sighting_ID WHERE Sighting_ID = old.Sighting_ID;
END;
