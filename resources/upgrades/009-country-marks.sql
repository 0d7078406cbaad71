-- Version 9: a mark held by every sighting of a country is one row of CountryMarks rather
-- than one row of SightingMarks per sighting. The USA/Canada life summary marks about half
-- of all sightings: it now writes two rows.
--
-- A sighting's mark, as the reports see it, is its SightingMarks row when it has one, else
-- the mark of a CountryMarks row of its Country that covers its Sighting_ID, else
-- Sightings.Mark. A country mark covers the keys up to the highest one when it was written:
-- sightings added later keep the mark of their own row without a trigger on INSERT (which
-- would make every added sighting keep a statement journal, twice the cost of an import).
-- The triggers keep what the reports see equal to what marks written into each sighting's
-- own row would show; the one exception is a sighting the sqlite3 shell adds with a key
-- below that bound that no sighting had: it shows the country mark until the next run.
-- The script can run again on a file that has it.
CREATE TABLE IF NOT EXISTS CountryMarks (
    Country         TEXT NOT NULL COLLATE NOCASE PRIMARY KEY,   -- Sightings.Country
    Mark            TEXT COLLATE NOCASE,
    LastSighting_ID INTEGER NOT NULL                            -- the highest key covered
);

-- A statement that writes the mark, the country or the key of a sighting a country mark
-- covers (before or after the change), or deletes one (its key may be given again),
-- first turns the country marks into marks of their sightings: the reports see the
-- same, and the statement then acts on marks of single sightings, as the other triggers
-- expect. Rows go in in key order, a page at a time.
DROP TRIGGER IF EXISTS SightingsCountryMarkSplit;
CREATE TRIGGER SightingsCountryMarkSplit BEFORE UPDATE OF Mark, Country, Sighting_ID ON Sightings
    WHEN EXISTS (SELECT 1 FROM CountryMarks
                 WHERE (CountryMarks.Country = old.Country AND old.Sighting_ID <= CountryMarks.LastSighting_ID)
                    OR (CountryMarks.Country = new.Country AND new.Sighting_ID <= CountryMarks.LastSighting_ID))
BEGIN
    INSERT OR IGNORE INTO SightingMarks (Sighting_ID, Mark)
        SELECT Sightings.Sighting_ID, CountryMarks.Mark
        FROM Sightings NOT INDEXED CROSS JOIN CountryMarks
             ON CountryMarks.Country = Sightings.Country AND Sightings.Sighting_ID <= CountryMarks.LastSighting_ID
        ORDER BY Sightings.Sighting_ID;
    DELETE FROM CountryMarks;
END;
DROP TRIGGER IF EXISTS SightingsDeleteCountryMark;
CREATE TRIGGER SightingsDeleteCountryMark AFTER DELETE ON Sightings
    WHEN EXISTS (SELECT 1 FROM CountryMarks WHERE old.Sighting_ID <= CountryMarks.LastSighting_ID)
BEGIN
    INSERT OR IGNORE INTO SightingMarks (Sighting_ID, Mark)
        SELECT Sightings.Sighting_ID, CountryMarks.Mark
        FROM Sightings NOT INDEXED CROSS JOIN CountryMarks
             ON CountryMarks.Country = Sightings.Country AND Sightings.Sighting_ID <= CountryMarks.LastSighting_ID
        ORDER BY Sightings.Sighting_ID;
    DELETE FROM CountryMarks;
END;

-- Three parts: the sightings with a mark of their own in SightingMarks, the other
-- sightings of each marked country (one pass over Sightings in key order per country
-- mark, none when there is none: CROSS JOIN keeps CountryMarks the outer loop whatever
-- the statistics say), and the rest with their own Sightings.Mark (one look-up of its
-- country's mark each). A condition on Mark reads few rows in the first and last parts.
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
           Sightings.State, Sightings.Country, Sightings.Note, CountryMarks.Mark
    FROM CountryMarks CROSS JOIN Sightings NOT INDEXED
             ON Sightings.Country = CountryMarks.Country AND Sightings.Sighting_ID <= CountryMarks.LastSighting_ID
         CROSS JOIN RegionData ON RegionData.Bird_ID = Sightings.Bird_ID
    WHERE Sightings.Sighting_ID NOT IN (SELECT Sighting_ID FROM SightingMarks)
    UNION ALL
    SELECT Sightings.Sighting_ID, Sightings.Bird_ID, RegionData.Name, RegionData.SortOrder,
           Sightings.Date, Sightings.Type, Sightings.Site, Sightings.District,
           Sightings.State, Sightings.Country, Sightings.Note, Sightings.Mark
    FROM Sightings INNER JOIN RegionData ON RegionData.Bird_ID = Sightings.Bird_ID
         LEFT JOIN CountryMarks
             ON CountryMarks.Country = Sightings.Country AND Sightings.Sighting_ID <= CountryMarks.LastSighting_ID
    WHERE Sightings.Sighting_ID NOT IN (SELECT Sighting_ID FROM SightingMarks) AND CountryMarks.Country IS NULL;
