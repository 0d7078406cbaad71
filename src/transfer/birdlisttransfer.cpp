/*
 * Updates the bird list from a CSV file in steps: choose, plan, confirm, apply. The entries and
 * plan computed before the confirmation are the same ones applied afterwards, inside the function
 * given to m_runClosed. A SorviError that reaches updateFrom() is shown there.
 */
#include "birdlisttransfer.h"

#include "frmdroppedbirds.h"
#include "frmimportplan.h"
#include "writabledatabase.h"

#include "common/appdatabase.h"
#include "common/busypointer.h"
#include "common/filechooser.h"
#include "common/prompter.h"
#include "data/database.h"
#include "data/errors.h"
#include "exchange/backup.h"
#include "exchange/worldlistupdate.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kTitle = QStringLiteral("Update Bird List");

} // namespace

BirdListTransfer::BirdListTransfer(WindowsClosedRunner runClosed, QObject* parent)
    : QObject(parent), m_runClosed(std::move(runClosed))
{
}

void BirdListTransfer::updateBirdList(QWidget* parent)
{
    // Refused before a file is chosen, not after.
    if (refusedAsReadOnly(kTitle, parent))
        return;
    const QString path = chooseFile(FileChoice::Open, kTitle, tr("AviList CSV files (*.csv);;All files (*)"), parent);
    if (!path.isEmpty())
        updateFrom(path, parent);
}

void BirdListTransfer::updateFrom(const QString& path, QWidget* parent)
{
    try {
        Database& db = requireAppDatabase();
        // Checked again because updateFrom() is public and can be called without updateBirdList().
        if (refusedAsReadOnly(kTitle, parent))
            return;
        QList<WorldListEntry> entries;
        WorldListPlan plan;
        {
            BusyPointer busy;
            entries = readWorldList(path);
            plan = planWorldListUpdate(db, entries);
        }
        FrmImportPlan ask(kTitle, plan.describe(), true, QStringLiteral("birdnames.html"), parent);
        if (ask.exec() != QDialog::Accepted)
            return;
        QList<DroppedBird> withSightings;
        // Dropped birds without sightings have nothing to move, so they are not offered.
        for (const DroppedBird& bird : plan.dropped)
            if (bird.sightings > 0)
                withSightings << bird;
        // The lambda captures locals by reference, so m_runClosed must call it before returning,
        // not store it for later.
        const bool ran = m_runClosed([&] {
            {
                // The inner block destroys busy before the message and dialog open. The backup
                // comes first: if it throws, applyWorldListUpdate() is never reached.
                BusyPointer busy;
                Backups::beforeChange(db, QStringLiteral("birdlist"));
                applyWorldListUpdate(db, entries, plan);
            }
            showInformation(kTitle, tr("The bird list follows %1 now: %2 renamed, %3 added, %4 in a new order.")
                                        .arg(QFileInfo(path).fileName())
                                        .arg(plan.renames.size())
                                        .arg(plan.newEntries.size())
                                        .arg(plan.reordered),
                            parent);
            if (!withSightings.isEmpty()) {
                FrmDroppedBirds dropped(db, withSightings, parent);
                dropped.exec();
            }
        });
        Q_UNUSED(ran);
    } catch (const SorviError& e) {
        showFailure(e, parent);
    }
}
