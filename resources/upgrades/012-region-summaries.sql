-- Version 12: the region life summaries group the sightings along their region's index
-- alone (region, bird, date and key are all in it), then read the first sighting's row
-- and the bird's name once per group, not once per sighting. The rows are the same: the
-- walk of the index meets a group's sightings in date order, then key order, so the
-- bare key beside MIN(Date) is the first sighting's (the lowest key among equal dates;
-- with no date at all, the last key, as the plain columns were before). "> ''" keeps
-- the same sightings as "<> ''" on these text columns, and lets the walk skip the blank
-- region at the start of the index.
DROP VIEW IF EXISTS Summary2;
CREATE VIEW Summary2 AS
    SELECT First.State, First.Bird_ID, RegionData.Name, RegionData.SortOrder, First.FirstDate,
           Sightings.Site AS FirstSite, Sightings.District AS FirstDistrict,
           Sightings.Country AS FirstCountry, First.Sightings
    FROM (SELECT State, Bird_ID, MIN(Date) AS FirstDate, Sighting_ID, COUNT(*) AS Sightings
          FROM Sightings WHERE State > '' GROUP BY State, Bird_ID) AS First
         INNER JOIN RegionData ON RegionData.Bird_ID = First.Bird_ID
         INNER JOIN Sightings ON Sightings.Sighting_ID = First.Sighting_ID;
DROP VIEW IF EXISTS Summary4;
CREATE VIEW Summary4 AS
    SELECT First.Country, First.Bird_ID, RegionData.Name, RegionData.SortOrder, First.FirstDate,
           Sightings.Site AS FirstSite, Sightings.District AS FirstDistrict,
           Sightings.State AS FirstState, First.Sightings
    FROM (SELECT Country, Bird_ID, MIN(Date) AS FirstDate, Sighting_ID, COUNT(*) AS Sightings
          FROM Sightings GROUP BY Country, Bird_ID) AS First
         INNER JOIN RegionData ON RegionData.Bird_ID = First.Bird_ID
         INNER JOIN Sightings ON Sightings.Sighting_ID = First.Sighting_ID;
DROP VIEW IF EXISTS Summary6;
CREATE VIEW Summary6 AS
    SELECT First.District, First.Bird_ID, RegionData.Name, RegionData.SortOrder, First.FirstDate,
           Sightings.Site AS FirstSite, Sightings.State AS FirstState,
           Sightings.Country AS FirstCountry, First.Sightings
    FROM (SELECT District, Bird_ID, MIN(Date) AS FirstDate, Sighting_ID, COUNT(*) AS Sightings
          FROM Sightings WHERE District > '' GROUP BY District, Bird_ID) AS First
         INNER JOIN RegionData ON RegionData.Bird_ID = First.Bird_ID
         INNER JOIN Sightings ON Sightings.Sighting_ID = First.Sighting_ID;
