/*
 * Gives access to the program's open database and words the refusal when it cannot be written.
 * Without an open database requireAppDatabase() throws, while appDatabaseIsReadOnly() just answers
 * false.
 */
#include "appdatabase.h"

#include "appstate.h"
#include "data/database.h"
#include "data/errors.h"

#include <QDir>
#include <QFileInfo>

Database& requireAppDatabase()
{
    const std::shared_ptr<Database>& db = appState().appDatabase;
    if (!db || !db->isOpen())
        throw SorviError(ErrNotOpen);
    // appState() keeps the ownership, so callers should fetch the reference anew for each task and
    // not store it.
    return *db;
}

bool appDatabaseIsReadOnly()
{
    const std::shared_ptr<Database>& db = appState().appDatabase;
    return db && db->isOpen() && db->isReadOnly();
}

QString readOnlyRefusal(const QString& useThere)
{
    const QString path = requireAppDatabase().path();
    const QFileInfo file(path);
    // Write bits are asked too: the superuser may write any file, yet one marked read-only
    // opened read-only here all the same.
    const QFile::Permissions writeBits = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    // The mask gives zero only when owner, group and others all lack write permission: mode 0444
    // is refused here even for the superuser.
    if (!file.isWritable() || !(file.permissions() & writeBits))
        return QStringLiteral("'%1' is read-only: a backup, say, or a file on a read-only share. Nothing in it can be "
                              "changed; copy it where it can be written and open the copy.")
            .arg(QDir::toNativeSeparators(path));
    return QStringLiteral("'%1' is open read-only here: another Sorvi writes it. %2").arg(QDir::toNativeSeparators(path), useThere);
}
