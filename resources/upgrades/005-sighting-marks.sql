-- Version 5: the life lists' and summaries' marks live beside the sightings. Marking half
-- the sightings in their own rows rewrote almost every page of Sightings; a table of the
-- marked sightings alone is a small fraction of that.
--
-- A sighting's mark, as the reports see it, is its SightingMarks row when it has one, else
-- Sightings.Mark. Sorvi writes SightingMarks; a statement that writes Sightings.Mark (the
-- sqlite3 shell, an older program) makes that value the mark again, so "UPDATE Sightings
-- SET Mark = ''" still clears every mark.
CREATE TABLE SightingMarks (
    Sighting_ID INTEGER PRIMARY KEY,             -- Sightings.Sighting_ID
    Mark        TEXT COLLATE NOCASE
);

INSERT INTO SightingMarks (Sighting_ID, Mark) SELECT Sighting_ID, Mark FROM Sightings WHERE Mark <> '';
UPDATE Sightings SET Mark = '' WHERE Mark <> '';

-- Made after the marks moved: the move itself writes Sightings.Mark.
CREATE TRIGGER SightingsMarkWritten AFTER UPDATE OF Mark ON Sightings
BEGIN
    DELETE FROM SightingMarks WHERE Sighting_ID IN (old.Sighting_ID, new.Sighting_ID);
END;
-- A sighting given another key keeps its mark (unless the same statement writes Mark:
-- then the trigger above removes it, whichever runs first).
CREATE TRIGGER SightingsKeyChanged AFTER UPDATE OF Sighting_ID ON Sightings
    WHEN new.Sighting_ID IS NOT old.Sighting_ID
BEGIN
    UPDATE SightingMarks SET Sighting_ID = new.Sighting_ID WHERE Sighting_ID = old.Sighting_ID;
END;
-- A Sighting_ID can be given again to a later sighting: the mark goes with its row.
CREATE TRIGGER SightingsDeleteMark AFTER DELETE ON Sightings
BEGIN
    DELETE FROM SightingMarks WHERE Sighting_ID = old.Sighting_ID;
END;

-- The marked sightings come first, read from SightingMarks with one look-up by key each
-- (CROSS JOIN and NOT INDEXED keep that plan whatever the statistics say), then every
-- other sighting with the mark of its own row: a condition on Mark reads few rows in
-- either part.
DROP VIEW IF EXISTS AllSightings;
CREATE VIEW AllSightings AS
    SELECT Sightings.Sighting_ID, Sightings.Bird_ID, RegionData.Name, RegionData.SortOrder,
           Sightings.Date, Sightings.Type, Sightings.Site, Sightings.District,
           Sightings.State, Sightings.Country, Sightings.Note, SightingMarks.Mark
    FROM SightingMarks CROSS JOIN Sightings NOT INDEXED ON Sightings.Sighting_ID = SightingMarks.Sighting_ID
         INNER JOIN RegionData ON RegionData.Bird_ID = Sightings.Bird_ID
    UNION ALL
    SELECT Sightings.Sighting_ID, Sightings.Bird_ID, RegionData.Name, RegionData.SortOrder,
           Sightings.Date, Sightings.Type, Sightings.Site, Sightings.District,
           Sightings.State, Sightings.Country, Sightings.Note, Sightings.Mark
    FROM Sightings INNER JOIN RegionData ON RegionData.Bird_ID = Sightings.Bird_ID
    WHERE Sightings.Sighting_ID NOT IN (SELECT Sighting_ID FROM SightingMarks);

-- The summaries that show no mark read the sightings straight: same rows, and their
-- grouping still walks the region indexes.
DROP VIEW IF EXISTS Summary2;
CREATE VIEW Summary2 AS
    SELECT State, Sightings.Bird_ID, Name, SortOrder, MIN(Date) AS FirstDate, Site AS FirstSite,
           District AS FirstDistrict, Country AS FirstCountry, COUNT(*) AS Sightings
    FROM Sightings INNER JOIN RegionData ON RegionData.Bird_ID = Sightings.Bird_ID
    WHERE State <> '' GROUP BY State, Sightings.Bird_ID;
DROP VIEW IF EXISTS Summary4;
CREATE VIEW Summary4 AS
    SELECT Country, Sightings.Bird_ID, Name, SortOrder, MIN(Date) AS FirstDate, Site AS FirstSite,
           District AS FirstDistrict, State AS FirstState, COUNT(*) AS Sightings
    FROM Sightings INNER JOIN RegionData ON RegionData.Bird_ID = Sightings.Bird_ID
    GROUP BY Country, Sightings.Bird_ID;
DROP VIEW IF EXISTS Summary5;
CREATE VIEW Summary5 AS
    SELECT Mark, Bird_ID, Name, SortOrder, MIN(Date) AS FirstDate, Site AS FirstSite,
           District AS FirstDistrict, State AS FirstState, Country AS FirstCountry,
           COUNT(*) AS Sightings
    FROM AllSightings GROUP BY Mark, Bird_ID;
DROP VIEW IF EXISTS Summary6;
CREATE VIEW Summary6 AS
    SELECT District, Sightings.Bird_ID, Name, SortOrder, MIN(Date) AS FirstDate, Site AS FirstSite,
           State AS FirstState, Country AS FirstCountry, COUNT(*) AS Sightings
    FROM Sightings INNER JOIN RegionData ON RegionData.Bird_ID = Sightings.Bird_ID
    WHERE District <> '' GROUP BY District, Sightings.Bird_ID;
