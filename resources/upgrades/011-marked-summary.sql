-- Version 11: the summaries that read the marked sightings (the year summaries and the
-- USA/Canada life summary: Summary5 with Mark = 'T') read only those. SQLite pushes no
-- condition on a column compared without case through a grouping, so a selection of one
-- mark used to group every sighting first. Now the groups of the sightings marked '' come
-- from a part of their own whose Mark is that constant: a condition on Mark that '' does
-- not meet ends that part before it reads a row. The other groups are built from the
-- marks alone: each place a mark is kept is grouped by mark and bird on its own (a country
-- mark's sightings along the Sightings_Country index, the sightings' own marks along
-- Sightings_Marked), the parts merged by mark and bird, and the bird's name and order
-- looked up once per group.
--
-- The rows are those of the grouping of AllSightings by Mark and Bird_ID, the first
-- sighting's columns from the same sighting: the parts come in AllSightings' order, each
-- read in key order or by date and key (whichever plan the engine takes), and the merge
-- keeps, as the grouping does, the first read of the first date, or with no date at all
-- the last read.
DROP VIEW IF EXISTS Summary5;
CREATE VIEW Summary5 AS
    SELECT Firsts.Mark, Firsts.Bird_ID, RegionData.Name, RegionData.SortOrder, Firsts.FirstDate,
           Firsts.FirstSite, Firsts.FirstDistrict, Firsts.FirstState, Firsts.FirstCountry, Firsts.Sightings
    FROM (SELECT Mark, Bird_ID, MIN(FirstDate) AS FirstDate, FirstSite, FirstDistrict, FirstState, FirstCountry,
                 SUM(Sightings) AS Sightings
          FROM (SELECT SightingMarks.Mark, Sightings.Bird_ID, MIN(Sightings.Date) AS FirstDate,
                       Sightings.Site AS FirstSite, Sightings.District AS FirstDistrict,
                       Sightings.State AS FirstState, Sightings.Country AS FirstCountry, COUNT(*) AS Sightings
                FROM SightingMarks CROSS JOIN Sightings NOT INDEXED ON Sightings.Sighting_ID = SightingMarks.Sighting_ID
                WHERE SightingMarks.Mark IS NOT ''
                GROUP BY SightingMarks.Mark, Sightings.Bird_ID
                UNION ALL
                SELECT CountryMarks.Mark, Sightings.Bird_ID, MIN(Sightings.Date),
                       Sightings.Site, Sightings.District, Sightings.State, Sightings.Country, COUNT(*)
                FROM CountryMarks CROSS JOIN Sightings
                         ON Sightings.Country = CountryMarks.Country AND Sightings.Sighting_ID <= CountryMarks.LastSighting_ID
                WHERE CountryMarks.Mark IS NOT '' AND Sightings.Sighting_ID NOT IN (SELECT Sighting_ID FROM SightingMarks)
                GROUP BY CountryMarks.rowid, Sightings.Bird_ID
                UNION ALL
                SELECT Sightings.Mark, Sightings.Bird_ID, MIN(Sightings.Date),
                       Sightings.Site, Sightings.District, Sightings.State, Sightings.Country, COUNT(*)
                FROM Sightings LEFT JOIN CountryMarks
                         ON CountryMarks.Country = Sightings.Country AND Sightings.Sighting_ID <= CountryMarks.LastSighting_ID
                WHERE Sightings.Mark IS NOT '' AND Sightings.Sighting_ID NOT IN (SELECT Sighting_ID FROM SightingMarks)
                      AND CountryMarks.Country IS NULL
                GROUP BY Sightings.Mark, Sightings.Bird_ID)
          GROUP BY Mark, Bird_ID) AS Firsts
         INNER JOIN RegionData ON RegionData.Bird_ID = Firsts.Bird_ID
    UNION ALL
    SELECT '', Bird_ID, Name, SortOrder, MIN(Date), Site, District, State, Country, COUNT(*)
    FROM AllSightings WHERE Mark = '' GROUP BY Bird_ID;
