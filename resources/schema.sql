-- Sorvi's database: six tables, the saved queries the program opens by name, and the
-- report-side views the templates read. Text compares without regard to case; dates are
-- ISO text (yyyy-MM-dd). Checklist columns (one per region code) follow NAM in
-- RegionData; the starter database adds its own.

CREATE TABLE RegionData (
    Bird_ID   INTEGER PRIMARY KEY CHECK (Bird_ID BETWEEN -32768 AND 32767),
    Name      TEXT COLLATE NOCASE,
    SortOrder NUMERIC,
    Mark      TEXT COLLATE NOCASE DEFAULT '',
    NAM       TEXT COLLATE NOCASE DEFAULT ''
);

CREATE TABLE Sightings (
    Sighting_ID INTEGER PRIMARY KEY,
    Bird_ID     INTEGER NOT NULL DEFAULT 0 CHECK (Bird_ID BETWEEN -32768 AND 32767),
    Date        DATE CHECK (Date IS NULL OR (typeof(Date) = 'text' AND
                    Date GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]')),
    Type        TEXT COLLATE NOCASE DEFAULT '',
    Site        TEXT COLLATE NOCASE DEFAULT '',
    District    TEXT COLLATE NOCASE DEFAULT '',
    State       TEXT COLLATE NOCASE DEFAULT '',
    Country     TEXT COLLATE NOCASE DEFAULT '',
    Note        TEXT COLLATE NOCASE DEFAULT '',
    Mark        TEXT COLLATE NOCASE DEFAULT ''
);

CREATE TABLE Sites (
    Site_ID INTEGER PRIMARY KEY,
    Site    TEXT COLLATE NOCASE
);

CREATE TABLE States (
    State_ID  INTEGER PRIMARY KEY,
    StateName TEXT COLLATE NOCASE,
    StateCode TEXT COLLATE NOCASE
);

CREATE TABLE Counties (
    County_ID INTEGER PRIMARY KEY,
    County    TEXT COLLATE NOCASE,
    countyID  TEXT COLLATE NOCASE
);

CREATE TABLE Countries (
    Country_ID INTEGER PRIMARY KEY,
    Country    TEXT COLLATE NOCASE,
    countryID  TEXT COLLATE NOCASE
);

-- What the windows and marking statements query: by bird and date (first sightings),
-- by region, by date (the sighting view's order). The partial index keeps clearing the
-- few marked rows cheap.
CREATE INDEX Sightings_Bird_Date ON Sightings (Bird_ID, Date);
CREATE INDEX Sightings_Country ON Sightings (Country, Bird_ID, Date);
CREATE INDEX Sightings_State ON Sightings (State, Bird_ID, Date);
CREATE INDEX Sightings_District ON Sightings (District, Bird_ID, Date);
CREATE INDEX Sightings_Date ON Sightings (Date, Sighting_ID, Bird_ID);
CREATE INDEX Sightings_Marked ON Sightings (Mark) WHERE Mark IS NOT '';
CREATE INDEX RegionData_SortOrder ON RegionData (SortOrder);
CREATE INDEX RegionData_Marked ON RegionData (Mark) WHERE Mark IS NOT '';

-- Saved queries the program opens by name.
CREATE VIEW AllNames AS
    SELECT Name, Bird_ID FROM RegionData ORDER BY SortOrder, Bird_ID;
CREATE VIEW maxNum AS
    SELECT MAX(Bird_ID) AS LastNum FROM RegionData;
CREATE VIEW GetSites AS
    SELECT Site_ID, Site FROM Sites ORDER BY Site, Site_ID;
CREATE VIEW GetStates AS
    SELECT State_ID, StateName, StateCode FROM States ORDER BY StateName, State_ID;
CREATE VIEW GetCounties AS
    SELECT County_ID, County, countyID FROM Counties ORDER BY County_ID;
CREATE VIEW GetCountries AS
    SELECT Country_ID, Country, countryID FROM Countries ORDER BY Country, Country_ID;
CREATE VIEW NALife AS
    SELECT Sighting_ID, Bird_ID, Date, Mark FROM Sightings
    WHERE Country = 'USA' OR Country = 'Canada'
    ORDER BY Bird_ID, Date;

-- BEGIN report-side views (owned by the report templates)
-- One row per sighting with its bird: the life and year lists.
CREATE VIEW AllSightings AS
    SELECT Sightings.Sighting_ID, Sightings.Bird_ID, RegionData.Name, RegionData.SortOrder,
           Sightings.Date, Sightings.Type, Sightings.Site, Sightings.District,
           Sightings.State, Sightings.Country, Sightings.Note, Sightings.Mark
    FROM Sightings INNER JOIN RegionData ON RegionData.Bird_ID = Sightings.Bird_ID;
-- The summaries: one row per region (or mark) and bird. With a single MIN() in the
-- query SQLite takes the other plain columns from the row of that first sighting.
-- Summary4 keeps sightings without a country: the world summary counts every bird.
CREATE VIEW Summary2 AS
    SELECT State, Bird_ID, Name, SortOrder, MIN(Date) AS FirstDate, Site AS FirstSite,
           District AS FirstDistrict, Country AS FirstCountry, COUNT(*) AS Sightings
    FROM AllSightings WHERE State <> '' GROUP BY State, Bird_ID;
CREATE VIEW Summary4 AS
    SELECT Country, Bird_ID, Name, SortOrder, MIN(Date) AS FirstDate, Site AS FirstSite,
           District AS FirstDistrict, State AS FirstState, COUNT(*) AS Sightings
    FROM AllSightings GROUP BY Country, Bird_ID;
CREATE VIEW Summary5 AS
    SELECT Mark, Bird_ID, Name, SortOrder, MIN(Date) AS FirstDate, Site AS FirstSite,
           District AS FirstDistrict, State AS FirstState, Country AS FirstCountry,
           COUNT(*) AS Sightings
    FROM AllSightings GROUP BY Mark, Bird_ID;
CREATE VIEW Summary6 AS
    SELECT District, Bird_ID, Name, SortOrder, MIN(Date) AS FirstDate, Site AS FirstSite,
           State AS FirstState, Country AS FirstCountry, COUNT(*) AS Sightings
    FROM AllSightings WHERE District <> '' GROUP BY District, Bird_ID;
-- END report-side views
