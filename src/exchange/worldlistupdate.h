#pragma once

#include "worldlist.h"

#include <QList>
#include <QString>
#include <QStringList>

class Database;

// A bird of RegionData that the new list no longer has.
struct DroppedBird {
    int birdId = 0;
    QString name;
    QString scientificName;
    int sightings = 0;
    bool onChecklist = false;
    bool kept() const { return sightings > 0 || onChecklist; }
};

// What bringing the bird list up to a newer world list would do.
struct WorldListPlan {
    struct Match {
        int birdId;
        int entry;   // index into the new list
    };
    struct Rename {
        int birdId;
        QString from;
        QString to;
    };
    QList<Match> matches;
    QList<Rename> renames;
    int reordered = 0;             // matched birds whose SortOrder changes
    QList<int> newEntries;         // species to add, as indexes into the new list
    QList<DroppedBird> dropped;    // kept when kept(), removed otherwise
    int handAdded = 0;             // birds the world list never had: left alone

    // The plan in words, a line per fact; shown before writing, printed by a dry run.
    QStringList describe() const;
};

// Matches each bird to the new list by Avibase ID, then scientific name (both from the
// Taxa table), then English name; a bird without world-list facts whose name the new list
// lacks was added by hand. Reads only.
WorldListPlan planWorldListUpdate(Database& db, const QList<WorldListEntry>& entries);

// Carries the plan out in one transaction: new names and checklist order, the world-list
// facts of every matched bird, new species with the next free Bird_IDs, and the dropped
// birds that nothing refers to removed. Throws SorviError (nothing written), also when the
// new birds would not fit the 16-bit keys. Take the backup before calling it.
void applyWorldListUpdate(Database& db, const QList<WorldListEntry>& entries, const WorldListPlan& plan);

// Gives the sightings of bird from (all, or those of sightingIds) to bird to; returns
// how many moved. Throws SorviError 3021 when either bird does not exist.
int moveSightings(Database& db, int from, int to, const QList<qlonglong>& sightingIds = {});
