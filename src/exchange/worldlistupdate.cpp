/*
 * Brings the bird list up to a newer world list in two steps: planning reads the database and
 * pairs birds with entries, applying writes what the plan says. The plan refers to entries by
 * index, so both steps need the same entry list, and the database should not change in between.
 * Between the steps the plan can be shown in words. Moving sightings from one bird to another is a
 * separate operation, which can empty a bird that would otherwise be kept for its sightings.
 */
#include "worldlistupdate.h"

#include "data/database.h"
#include "data/errors.h"
#include "data/sqltext.h"
#include "data/statement.h"

#include <QHash>
#include <QSet>

namespace {

struct CurrentBird {
    int birdId;
    QString name;
    QVariant sortOrder;
    QString scientificName;
    QString avibaseId;
    bool hasFacts;
};

// The LEFT JOIN keeps birds without a Taxa row; for them hasFacts is false and the two facts are
// empty. The order by Bird_ID makes matching repeatable, since earlier birds take entries first.
QList<CurrentBird> currentBirds(Database& db)
{
    QList<CurrentBird> birds;
    Statement read(db, QStringLiteral("SELECT r.Bird_ID, r.Name, r.SortOrder, t.ScientificName, t.AvibaseID, "
                                      "t.Bird_ID IS NOT NULL FROM RegionData r LEFT JOIN Taxa t ON t.Bird_ID = r.Bird_ID "
                                      "ORDER BY r.Bird_ID"));
    while (read.next())
        birds.append({read.value(0).toInt(), read.value(1).toString(), read.value(2), read.value(3).toString(),
                      read.value(4).toString(), read.value(5).toBool()});
    return birds;
}

// Index and lookup both go through this, so " Rock Dove" and "rock dove" meet.
QString key(const QString& text)
{
    return text.trimmed().toCaseFolded();
}

// The entries not yet taken, by one of their names.
class EntryIndex {
public:
    // Empty names are left out, so birds lacking a value cannot match entries lacking it. Of two
    // entries with one key, the first is indexed and the second cannot be found by this field.
    EntryIndex(const QList<WorldListEntry>& entries, QString WorldListEntry::*field)
    {
        for (int i = 0; i < entries.size(); ++i) {
            const QString k = key(entries.at(i).*field);
            if (!k.isEmpty() && !m_index.contains(k))
                m_index.insert(k, i);
        }
    }
    int find(const QString& text, const QSet<int>& taken) const
    {
        // An unknown key gives -1, which is never in taken, so it is returned as "not found"
        // either way.
        const int at = m_index.value(key(text), -1);
        return taken.contains(at) ? -1 : at;
    }

private:
    QHash<QString, int> m_index;
};

QSet<int> checklistBirds(Database& db)
{
    QSet<int> birds;
    // Every column of RegionData but the bird's own four is treated as a region's checklist.
    for (const QString& column : db.columnNames(QStringLiteral("RegionData"))) {
        static const QStringList own = {QStringLiteral("Bird_ID"), QStringLiteral("Name"), QStringLiteral("SortOrder"),
                                        QStringLiteral("Mark")};
        if (own.contains(column, Qt::CaseInsensitive))
            continue;
        // NULL and empty text both fail the comparison with 'A', so only birds with a letter code
        // in the column are collected.
        Statement read(db, QStringLiteral("SELECT Bird_ID FROM RegionData WHERE %1 >= 'A'").arg(quoteIdentifier(column)));
        while (read.next())
            birds.insert(read.value(0).toInt());
    }
    return birds;
}

// Birds without sightings have no entry here; value() then gives 0 for them.
QHash<int, int> sightingCounts(Database& db)
{
    QHash<int, int> counts;
    Statement read(db, QStringLiteral("SELECT Bird_ID, COUNT(*) FROM Sightings GROUP BY Bird_ID"));
    while (read.next())
        counts.insert(read.value(0).toInt(), read.value(1).toInt());
    return counts;
}

void writeFacts(Statement& facts, int birdId, const WorldListEntry& e)
{
    // The order must follow ?1 to ?9 of the Taxa insert in applyWorldListUpdate().
    facts.bind({birdId, e.scientificName, e.clementsName, e.speciesCode, e.taxonOrder, e.family, e.familyEnglish,
                e.avibaseId, e.extinct ? 1 : 0});
    facts.run();
}

} // namespace

WorldListPlan planWorldListUpdate(Database& db, const QList<WorldListEntry>& entries)
{
    WorldListPlan plan;
    const EntryIndex byAvibase(entries, &WorldListEntry::avibaseId);
    const EntryIndex byScientific(entries, &WorldListEntry::scientificName);
    const EntryIndex byEnglish(entries, &WorldListEntry::englishName);
    const QList<CurrentBird> birds = currentBirds(db);
    const QSet<int> onChecklist = checklistBirds(db);
    const QHash<int, int> sightings = sightingCounts(db);
    QSet<int> taken;
    // Each bird takes at most one entry and each entry goes to at most one bird. If two birds fit
    // the same entry, the one with the lower Bird_ID gets it, and the other falls through to its
    // next key.
    for (const CurrentBird& bird : birds) {
        int at = -1;
        if (bird.hasFacts)
            at = byAvibase.find(bird.avibaseId, taken);
        if (at < 0 && bird.hasFacts)
            at = byScientific.find(bird.scientificName, taken);
        if (at < 0)
            at = byEnglish.find(bird.name, taken);
        // A bird with facts once came from a world list, so it counts as dropped; one without was
        // added by hand and is only counted.
        if (at < 0) {
            if (bird.hasFacts)
                plan.dropped.append({bird.birdId, bird.name, bird.scientificName, sightings.value(bird.birdId),
                                     onChecklist.contains(bird.birdId)});
            else
                ++plan.handAdded;
            continue;
        }
        taken.insert(at);
        plan.matches.append({bird.birdId, at});
        const WorldListEntry& entry = entries.at(at);
        // This comparison is exact while matching ignores case: "Rock dove" matches "Rock Dove"
        // and is then listed as a rename.
        if (entry.englishName != bird.name)
            plan.renames.append({bird.birdId, bird.name, entry.englishName});
        // An invalid SortOrder converts to 0, so validity is tested too; otherwise it would pass
        // as unchanged for a sequence of 0.
        if (bird.sortOrder.toLongLong() != entry.sequence || !bird.sortOrder.isValid())
            ++plan.reordered;
    }
    for (int i = 0; i < entries.size(); ++i) {
        if (!taken.contains(i))
            plan.newEntries.append(i);
    }
    return plan;
}

QStringList WorldListPlan::describe() const
{
    QStringList lines;
    lines.append(QStringLiteral("Birds matched: %1").arg(matches.size()));
    lines.append(QStringLiteral("Renamed: %1").arg(renames.size()));
    for (const Rename& r : renames)
        lines.append(QStringLiteral("    %1 -> %2").arg(r.from, r.to));
    lines.append(QStringLiteral("New checklist order: %1 birds").arg(reordered));
    lines.append(QStringLiteral("New species: %1").arg(newEntries.size()));
    int removed = 0;
    QStringList kept;
    // Birds to be removed are only counted, while kept ones are named with the reason they stay.
    for (const DroppedBird& d : dropped) {
        if (!d.kept()) {
            ++removed;
            continue;
        }
        // The first arg() fills %1 and %2 together; each later one takes the lowest number left,
        // %3 and then %4.
        kept.append(QStringLiteral("    %1 (%2): %3%4")
                        .arg(d.name, d.scientificName)
                        .arg(d.sightings == 1 ? QStringLiteral("1 sighting") : QStringLiteral("%1 sightings").arg(d.sightings))
                        .arg(d.onChecklist ? QStringLiteral(", on a checklist") : QString()));
    }
    lines.append(QStringLiteral("No longer in the list, without sightings or checklists (removed): %1").arg(removed));
    lines.append(QStringLiteral("No longer in the list, kept for their sightings or a checklist: %1").arg(kept.size()));
    lines += kept;
    lines.append(QStringLiteral("Added by hand (left alone): %1").arg(handAdded));
    return lines;
}

void applyWorldListUpdate(Database& db, const QList<WorldListEntry>& entries, const WorldListPlan& plan)
{
    Transaction transaction(db);
    Statement bird(db, QStringLiteral("UPDATE RegionData SET Name = ?2, SortOrder = ?3 WHERE Bird_ID = ?1"));
    // REPLACE lets one statement serve birds that already have a Taxa row and those that get their
    // first, such as a bird matched by English name.
    Statement facts(db, QStringLiteral("INSERT OR REPLACE INTO Taxa (Bird_ID, ScientificName, ClementsName, SpeciesCode, "
                                       "TaxonOrder, Family, FamilyEnglish, AvibaseID, Extinct) "
                                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"));
    for (const WorldListPlan::Match& m : plan.matches) {
        const WorldListEntry& e = entries.at(m.entry);
        bird.bind({m.birdId, e.englishName, e.sequence});
        bird.run();
        writeFacts(facts, m.birdId, e);
    }
    // Read before the dropped birds are deleted, so their numbers are not handed out again here:
    // with 900 as the highest, the first new bird gets 901. An empty table gives 0, so numbering
    // starts at 1.
    Statement last(db, QStringLiteral("SELECT IFNULL(MAX(Bird_ID), 0) FROM RegionData"));
    last.next();
    int next = last.value(0).toInt();
    // With 32760 as the highest number, 7 new species still fit and 8 throw. The matched birds are
    // already updated by then, but the commit has not been reached.
    if (next + plan.newEntries.size() > 32767)
        throw SorviError(ErrOverflow, QStringLiteral("%1 new species do not fit: bird numbers end at 32767.")
                                          .arg(plan.newEntries.size()));
    last.reset();
    Statement add(db, QStringLiteral("INSERT INTO RegionData (Bird_ID, Name, SortOrder, Mark) VALUES (?1, ?2, ?3, '')"));
    for (int at : plan.newEntries) {
        const WorldListEntry& e = entries.at(at);
        add.bind({++next, e.englishName, e.sequence});
        add.run();
        writeFacts(facts, next, e);
    }
    // Relies on the sightings and checklists seen when planning; they are not counted again here.
    for (const DroppedBird& d : plan.dropped) {
        if (d.kept())
            continue;
        for (const QString& table : {QStringLiteral("RegionData"), QStringLiteral("Taxa"), QStringLiteral("TaxaStatus")})
            db.execute(QStringLiteral("DELETE FROM %1 WHERE Bird_ID = ?1").arg(table), {d.birdId});
    }
    transaction.commit();
}

int moveSightings(Database& db, int from, int to, const QList<qlonglong>& sightingIds)
{
    // IN finds a bird once even if both numbers are equal, hence the expected count of 1 in that
    // case and 2 otherwise.
    Statement exists(db, QStringLiteral("SELECT COUNT(*) FROM RegionData WHERE Bird_ID IN (?1, ?2)"), {from, to});
    exists.next();
    if (exists.value(0).toInt() != (from == to ? 1 : 2))
        throw SorviError(ErrNoCurrentRecord, QStringLiteral("The bird to move the sightings from or to no longer exists."));
    exists.reset();
    // An empty list means all sightings, not none, so a caller with an empty selection must not
    // call this.
    if (sightingIds.isEmpty())
        return db.execute(QStringLiteral("UPDATE Sightings SET Bird_ID = ?2 WHERE Bird_ID = ?1"), {from, to});
    Transaction transaction(db);
    int moved = 0;
    // The test on the old Bird_ID skips sightings that belong to another bird, and they are not
    // counted as moved.
    for (qlonglong id : sightingIds)
        moved += db.execute(QStringLiteral("UPDATE Sightings SET Bird_ID = ?2 WHERE Bird_ID = ?1 AND Sighting_ID = ?3"),
                            {from, to, id});
    transaction.commit();
    return moved;
}
