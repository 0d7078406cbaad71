#include "writabledatabase.h"

#include "common/appdatabase.h"
#include "common/prompter.h"
#include "data/database.h"

#include <QCoreApplication>
#include <QDir>

bool refusedAsReadOnly(const QString& title, QWidget* parent)
{
    if (!appDatabaseIsReadOnly())
        return false;
    showInformation(title,
                    QCoreApplication::translate("Transfer", "'%1' is open read-only here: another Sorvi writes it. Use that Sorvi.")
                        .arg(QDir::toNativeSeparators(requireAppDatabase().path())),
                    parent);
    return true;
}
