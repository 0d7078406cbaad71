-- Version 4: the world life summary counts every bird, also one seen where no country was
-- written down, so Summary4 keeps the sightings without a country.
DROP VIEW IF EXISTS Summary4;
CREATE VIEW Summary4 AS
    SELECT Country, Bird_ID, Name, SortOrder, MIN(Date) AS FirstDate, Site AS FirstSite,
           District AS FirstDistrict, State AS FirstState, COUNT(*) AS Sightings
    FROM AllSightings GROUP BY Country, Bird_ID;
