/*
 * Builds the task windows and carries out the record-moving commands, linking windows that do not
 * know each other. The links are callbacks holding a guarded pointer to the main window; they look
 * up the sighting window when they run, so either may have gone by then. Commands that rewrite
 * whole tables are handed a runner that closes the windows around the change, while the eBird
 * commands share one long-lived transfer object that signals what changed.
 */
#include "windows.h"

#include "frmmain.h"
#include "statsmodule.h"

#include "checklists/frmeditlist.h"
#include "common/appstate.h"
#include "common/prompter.h"
#include "data/errors.h"
#include "lifelists/frmlife.h"
#include "lifelists/frmsummary.h"
#include "lists/frmname.h"
#include "lists/frmregionlist.h"
#include "sightings/findrecord.h"
#include "sightings/frmsight.h"
#include "transfer/birdlisttransfer.h"
#include "transfer/ebirdtransfer.h"
#include "transfer/olddatabasetransfer.h"

#include <QPointer>
#include <memory>

namespace {

class AppWindows : public WindowFactory {
public:
    QWidget* create(AppWindow which, FrmMain& main) override
    {
        // The callbacks below outlive this call. The guarded pointer turns null when the main
        // window is destroyed, where a plain reference would dangle.
        QPointer<FrmMain> frame(&main);
        switch (which) {
        case AppWindow::Sight: {
            auto* sight = new FrmSight;
            sight->setItemsMenu(main.itemsMenu());
            return sight;
        }
        case AppWindow::FindRecord:
            // The view is looked up at each call, not stored, so closing and reopening the
            // sighting window leaves no stale pointer. Null means there is no sighting window to
            // search.
            return new FrmFindRecord([frame]() -> BoundView* {
                FrmSight* sight = frame ? sightWindow(frame->openWindow(AppWindow::Sight)) : nullptr;
                return sight ? &sight->view() : nullptr;
            });
        case AppWindow::EditList:
            return new FrmEditList;
        case AppWindow::Sites:
            return regionList(RegionList::Site, frame);
        case AppWindow::Counties:
            return regionList(RegionList::County, frame);
        case AppWindow::States:
            return regionList(RegionList::State, frame);
        case AppWindow::Countries:
            return regionList(RegionList::Country, frame);
        case AppWindow::Names:
            return new FrmName;
        case AppWindow::Life:
            return new FrmLife;
        case AppWindow::Summary:
            return new FrmSummary;
        case AppWindow::Stats: {
            // A bar's sightings: the sighting window shows the filter the chart set.
            try {
                return makeStatsWindow([frame] {
                    if (FrmSight* sight = frame ? sightWindow(frame->showWindow(AppWindow::Sight)) : nullptr)
                        sight->showSightingQuery();
                });
            } catch (const SorviError& e) {
                // The failure is reported here, and the caller gets the same nullptr as for a
                // window that does not exist.
                showFailure(e, &main);
                return nullptr;
            }
        }
        }
        return nullptr;
    }

    void restoreFields(QWidget* window) override
    {
        if (FrmSight* sight = sightWindow(window))
            sight->restoreFields();
    }

    void clearFilter(QWidget* window) override
    {
        if (FrmSight* sight = sightWindow(window))
            sight->clearFilter();
    }

    void runCommand(AppCommand which, FrmMain& main) override
    {
        switch (which) {
        case AppCommand::ImportEbird:
            ebirdTransfer(main).importEbird(&main);
            return;
        case AppCommand::ExportEbird:
            // The ids are worked out from the filter in force when the command runs.
            ebirdTransfer(main).exportEbird(filteredSightingIds(appState().sightingQuery), &main);
            return;
        case AppCommand::UndoImport:
            ebirdTransfer(main).undoLastImport(&main);
            return;
        case AppCommand::ImportOldDatabase:
            // This transfer lives for the one statement, unlike the eBird one, which is kept for
            // its signal connection.
            OldDatabaseTransfer(windowsClosed(main)).importOldDatabase(&main);
            return;
        case AppCommand::UpdateBirdList:
            BirdListTransfer(windowsClosed(main)).updateBirdList(&main);
            return;
        }
    }

private:
    // qobject_cast gives null for a null pointer or another kind of window, so callers can pass on
    // a lookup's result unchecked and test once.
    static FrmSight* sightWindow(QWidget* window) { return qobject_cast<FrmSight*>(window); }

    // Whole tables are rewritten: the open windows close first and open again after.
    static WindowsClosedRunner windowsClosed(FrmMain& main)
    {
        return [frame = QPointer<FrmMain>(&main)](const std::function<void()>& change) {
            // With the main window gone there is nothing to close, so the change runs directly and
            // counts as done.
            if (!frame) {
                change();
                return true;
            }
            return frame->runWithWindowsClosed(change);
        };
    }

    // Made on first use; the open sighting window shows what an import or undo changed.
    EbirdTransfer& ebirdTransfer(FrmMain& main)
    {
        if (!m_transfer) {
            m_transfer = std::make_unique<EbirdTransfer>();
            // Connected inside the first-use branch, so that a change refreshes the sighting
            // window once however many commands have run. Having main as the context object ends
            // the connection when main is destroyed.
            QObject::connect(m_transfer.get(), &EbirdTransfer::sightingsChanged, &main,
                             [frame = QPointer<FrmMain>(&main)] {
                                 if (FrmSight* sight = frame ? sightWindow(frame->openWindow(AppWindow::Sight)) : nullptr)
                                     sight->showChangedSightings();
                             });
        }
        return *m_transfer;
    }

    std::unique_ptr<EbirdTransfer> m_transfer;

    // A region list refills the pick lists of the sighting window open when it closes.
    static QWidget* regionList(RegionList list, QPointer<FrmMain> frame)
    {
        auto* window = new FrmRegionList(list);
        window->setPickListTarget([frame]() -> PickListTarget* {
            // A null sighting window stays null through the conversion to PickListTarget, meaning
            // no lists to refill.
            return frame ? sightWindow(frame->openWindow(AppWindow::Sight)) : nullptr;
        });
        return window;
    }
};

} // namespace

std::unique_ptr<WindowFactory> makeAppWindows()
{
    return std::make_unique<AppWindows>();
}
