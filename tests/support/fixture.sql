-- The test fixture: a dozen birds, sightings in USA, Canada and elsewhere, apostrophes in
-- a site, a bird, a state and a country name. Loaded after resources/schema.sql.
ALTER TABLE RegionData ADD COLUMN CIV TEXT COLLATE NOCASE DEFAULT '';
ALTER TABLE RegionData ADD COLUMN NZL TEXT COLLATE NOCASE DEFAULT '';
ALTER TABLE RegionData ADD COLUMN NY TEXT COLLATE NOCASE DEFAULT '';
ALTER TABLE RegionData ADD COLUMN ONT TEXT COLLATE NOCASE DEFAULT '';
ALTER TABLE RegionData ADD COLUMN KINGS TEXT COLLATE NOCASE DEFAULT '';

--                  Bird_ID Name                       SortOrder NAM  CIV  NZL  NY   ONT  KINGS
INSERT INTO RegionData (Bird_ID, Name, SortOrder, Mark, NAM, CIV, NZL, NY, ONT, KINGS) VALUES
    ( 1, 'Common Loon',              10, '', 'T', '',  '',  'T', 'T', ''),
    ( 2, 'Pied-billed Grebe',        20, '', 'T', '',  '',  '',  'T', ''),
    ( 3, 'Great Blue Heron',         30, '', 'T', '',  '',  'T', '',  'T'),
    ( 4, 'Bald Eagle',               40, '', 'T', '',  '',  'T', '',  ''),
    ( 5, 'Killdeer',                 50, '', 'T', '',  '',  '',  'T', ''),
    ( 6, 'Rüppell''s Vulture',       60, '', '',  'T', '',  '',  '',  ''),
    ( 7, 'Downy Woodpecker',         70, '', 'T', '',  '',  'T', '',  ''),
    ( 8, 'Blue Jay',                 80, '', 'T', '',  '',  'T', '',  'T'),
    ( 9, 'American Robin',           90, '', 'T', '',  '',  'T', '',  'T'),
    (10, 'North Island Brown Kiwi', 100, '', '',  '',  'T', '',  '',  ''),
    (11, 'Tui',                     110, '', '',  '',  'T', '',  '',  ''),
    (12, 'Snow Bunting',            120, '', 'T', '',  '',  '',  'T', '');

INSERT INTO Countries (Country, countryID) VALUES
    ('USA', 'XXX'), ('Canada', 'XXX'), ('US/Canada', 'NAM'), ('New Zealand', 'NZL'),
    ('Côte d''Ivoire', 'CIV'), ('Peru', 'XXX');
INSERT INTO States (StateName, StateCode) VALUES
    ('New York', 'NY'), ('Ontario', 'ONT'), ('Illinois', 'XX'), ('Hawke''s Bay', 'XX');
INSERT INTO Counties (County, countyID) VALUES
    ('Kings', 'KINGS'), ('Essex', 'XXX'), ('Cook', 'XXX');
INSERT INTO Sites (Site) VALUES
    ('Prospect Park'), ('Point Pelee'), ('Miranda'), ('O''Hare Woods');

-- Birds 7 and 12 have no sighting; sighting 14 has no bird (Bird_ID 0) and is not in
-- the sighting view, which therefore holds 13 rows.
INSERT INTO Sightings (Sighting_ID, Bird_ID, Date, Type, Site, District, State, Country, Note, Mark) VALUES
    ( 1,  9, '1995-04-02', 'Adult',  'Prospect Park', 'Kings', 'New York',    'USA',           'first robin', ''),
    ( 2,  8, '1995-04-02', 'Male',   'Prospect Park', 'Kings', 'New York',    'USA',           '',            ''),
    ( 3,  9, '1996-05-10', '',       'Point Pelee',   'Essex', 'Ontario',     'Canada',        '',            ''),
    ( 4,  1, '1996-05-10', 'Adult',  'Point Pelee',   'Essex', 'Ontario',     'Canada',        'calling',     ''),
    ( 5,  4, '1997-06-01', 'Immature','O''Hare Woods','Cook',  'Illinois',    'USA',           '',            ''),
    ( 6, 10, '1998-11-20', '',       'Miranda',       '',      'Hawke''s Bay','New Zealand',   'night walk',  ''),
    ( 7, 11, '1998-11-20', '',       'Miranda',       '',      'Hawke''s Bay','New Zealand',   '',            ''),
    ( 8,  6, '2001-02-14', '',       '',              '',      '',            'Côte d''Ivoire','',            ''),
    ( 9,  9, '2001-03-15', 'Female', 'Prospect Park', 'Kings', 'New York',    'USA',           '',            ''),
    (10,  3, '2001-03-15', '',       'Prospect Park', 'Kings', 'New York',    'USA',           'pond',        ''),
    (11,  3, '2001-03-15', '',       'Prospect Park', 'Kings', 'New York',    'USA',           'second look', ''),
    (12,  5, '2001-07-04', '',       'Point Pelee',   'Essex', 'Ontario',     'Canada',        '',            ''),
    (13,  2, '1999-08-08', '',       'Lago Titicaca', '',      '',            'Peru',          '',            ''),
    (14,  0, '2002-01-01', '',       '',              '',      '',            'USA',           'no bird yet', '');
