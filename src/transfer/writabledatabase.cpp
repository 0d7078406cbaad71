/*
 * Stops a change with a message when the application's database is open read-only.
 */
#include "writabledatabase.h"

#include "common/appdatabase.h"
#include "common/prompter.h"

bool refusedAsReadOnly(const QString& title, QWidget* parent)
{
    if (!appDatabaseIsReadOnly())
        return false;
    showInformation(title, readOnlyRefusal(QStringLiteral("Use that Sorvi.")), parent);
    return true;
}
