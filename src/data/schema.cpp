/*
 * Tells which schema version a database file has and brings an older one up to date. The standing
 * is worked out from the six tables and the version stamp, and upgrade() acts on it: it returns,
 * throws, or runs the missing scripts. New databases and upgrades draw on the same list of steps
 * and end with the same stamp, so both arrive at one version.
 */
#include "schema.h"

#include "database.h"
#include "errors.h"
#include "schemascripts.h"
#include "statement.h"

#include <QStringList>
#include <sqlite3.h>

namespace {

const QStringList& originalTables()
{
    static const QStringList tables = {QStringLiteral("Sightings"), QStringLiteral("RegionData"),
                                       QStringLiteral("Sites"), QStringLiteral("States"),
                                       QStringLiteral("Counties"), QStringLiteral("Countries")};
    return tables;
}

// Only type 'table' counts, so a view of the same name does not pass; case is ignored, as SQLite
// does for table names.
bool hasBaseTable(Database& db, const QString& name)
{
    Statement find(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE"),
                   {name});
    return find.next();
}

QByteArray versionStamp(int version)
{
    return "PRAGMA user_version = " + QByteArray::number(version) + ";\n";
}

void runScript(Database& db, const QByteArray& script)
{
    char* error = nullptr;
    const int rc = sqlite3_exec(db.handle(), script.constData(), nullptr, nullptr, &error);
    sqlite3_free(error);
    if (rc != SQLITE_OK)
        db.raise(rc);
}

} // namespace

namespace Schema {

int latestVersion()
{
    // Version 1 is the base schema, the answer when there are no upgrade steps.
    int latest = 1;
    for (const SchemaStep& step : upgradeScripts())
        latest = std::max(latest, step.version);
    return latest;
}

QByteArray creationScript()
{
    QByteArray script = baseSchemaScript();
    // The line break keeps a script that ends in a -- comment from swallowing the next one's first
    // statement.
    for (const SchemaStep& step : upgradeScripts())
        script += '\n' + QByteArray(step.script);
    return script + '\n' + versionStamp(latestVersion());
}

int fileVersion(Database& db)
{
    Statement read(db, QStringLiteral("PRAGMA user_version"));
    read.next();
    return std::max(1, read.value(0).toInt());
}

Standing standing(Database& db)
{
    // Tables come before the version, since another program's user_version says nothing about this
    // schema.
    for (const QString& table : originalTables()) {
        if (!hasBaseTable(db, table))
            return Standing::Foreign;
    }
    const int version = fileVersion(db);
    if (version > latestVersion())
        return Standing::Newer;
    return version < latestVersion() ? Standing::Older : Standing::Current;
}

void upgrade(Database& db)
{
    switch (standing(db)) {
    case Standing::Current:
        return;
    case Standing::Newer:
        throw SorviError(ErrUnrecognizedFormat,
                         QStringLiteral("'%1' was written by a newer Sorvi (schema version %2; this one knows %3).")
                             .arg(db.path()).arg(fileVersion(db)).arg(latestVersion()));
    case Standing::Foreign:
        throw SorviError(ErrUnrecognizedFormat,
                         QStringLiteral("'%1' is an SQLite database, but not Sorvi's: its bird tables are missing.")
                             .arg(db.path()));
    case Standing::Older:
        break;
    }
    const int from = fileVersion(db);
    Transaction transaction(db);
    for (const SchemaStep& step : upgradeScripts()) {
        // A file at version 3 skips steps 2 and 3 and runs 4 onwards, in the order listed.
        if (step.version > from)
            runScript(db, QByteArray(step.script));
    }
    // Stamped inside the transaction, so the new number and the changes it stands for are
    // committed together.
    runScript(db, versionStamp(latestVersion()));
    transaction.commit();
}

} // namespace Schema
