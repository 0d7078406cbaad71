/*
 * Carries the eBird import, export and undo commands from the menu call to the message that ends
 * them. Import and export each choose a path first and hand it to a second method that does the
 * work, so that method can also run on a path given directly. Reading, planning, writing and
 * removing records are left to the exchange functions; the code here adds the questions, the
 * progress bars and the messages for their exceptions. sightingsChanged goes out only after a
 * write has returned without throwing.
 */
#include "ebirdtransfer.h"

#include "frmimportplan.h"
#include "writabledatabase.h"

#include "common/appdatabase.h"
#include "common/appstate.h"
#include "common/busypointer.h"
#include "common/filechooser.h"
#include "common/prompter.h"
#include "data/database.h"
#include "data/errors.h"
#include "exchange/ebirdexport.h"
#include "exchange/ebirdimport.h"
#include "exchange/exchangeerror.h"

#include <QApplication>
#include <QFileInfo>
#include <QProgressDialog>

namespace {

const QString kImportTitle = QStringLiteral("Import eBird Data");
const QString kExportTitle = QStringLiteral("Export for eBird");
const QString kUndoTitle = QStringLiteral("Undo Last Import");
const QString kCsvFilter = QStringLiteral("eBird CSV files (*.csv);;All files (*)");

void showProblem(const QString& title, const QString& text, QWidget* parent)
{
    prompter().ask(text, title, PromptIcon::Critical, PromptButtons::Ok, parent);
}

// Runs the plan under a progress bar; false when the user stopped it.
bool importWithProgress(Database& db, const ImportPlan& plan, QWidget* parent)
{
    // The range comes from the plan, so the callback below ignores the total it is handed. A plan
    // that only adds list entries gives a range of 0 to 0, which Qt draws as a busy indicator.
    QProgressDialog progress(QObject::tr("Importing eBird records..."), QObject::tr("Cancel"), 0,
                             int(plan.sightings.size()), parent);
    progress.setObjectName(QStringLiteral("prgImport"));
    progress.setWindowTitle(kImportTitle);
    progress.setWindowModality(Qt::WindowModal);
    // Zero shows the bar with the first reported value instead of after Qt's default waiting time.
    progress.setMinimumDuration(0);
    // Reaching the end must not clear a Cancel pressed just before the commit.
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    try {
        // Only a cancelled import becomes a return value. Other exceptions pass through to
        // importFile, which holds their handlers.
        runEbirdImport(db, plan, [&progress](int done, int) {
            progress.setValue(done);
            // The import runs on the GUI thread. Pending events are handled before wasCanceled is
            // read, so a click made during the last step counts in this same call.
            QApplication::processEvents();
            return !progress.wasCanceled();
        });
    } catch (const ImportCancelled&) {
        return false;
    }
    return true;
}

QString undatedLeftOut(int undated)
{
    // Two whole sentences instead of a %n form: 1 takes the first, 2 gives "2 sightings without a
    // date are left out".
    return undated == 1 ? QObject::tr("1 sighting without a date is left out: eBird takes none without one.")
                        : QObject::tr("%1 sightings without a date are left out: eBird takes none without one.").arg(undated);
}

} // namespace

// Swaps the kBaseQuery prefix for a SELECT of the ids alone and keeps the rest, from WHERE on,
// with the same parameters, so placeholders still meet their values in order. Column names in that
// WHERE must therefore resolve against the two tables joined here.
std::optional<SqlQuery> filteredSightingIds(const SqlQuery& sightingQuery)
{
    if (!sightingQuery.text.startsWith(kBaseQuery))
        return std::nullopt;
    const QString rest = sightingQuery.text.mid(kBaseQuery.size());
    // Only the first word after the base is tested, so a query that ends there or goes straight to
    // ORDER BY counts as unfiltered.
    if (!rest.trimmed().startsWith(QLatin1String("WHERE"), Qt::CaseInsensitive))
        return std::nullopt;
    // The join text ends in a space because rest is appended untrimmed and may begin directly with
    // WHERE.
    return SqlQuery(QStringLiteral("SELECT Sightings.Sighting_ID FROM Regiondata INNER JOIN sightings "
                                   "ON RegionData.Bird_ID = Sightings.Bird_ID ")
                        + rest,
                    sightingQuery.parameters);
}

void EbirdTransfer::importEbird(QWidget* parent)
{
    // Refused before a file is chosen, not after.
    if (refusedAsReadOnly(kImportTitle, parent))
        return;
    const QString path = chooseFile(FileChoice::Open, kImportTitle, kCsvFilter, parent);
    if (!path.isEmpty())
        importFile(path, parent);
}

// Plans first and writes second: the plan the user accepts in the dialog is the very object handed
// to the import.
void EbirdTransfer::importFile(const QString& path, QWidget* parent)
{
    try {
        Database& db = requireAppDatabase();
        // Tested here too, since this method is public and can be called without importEbird's
        // check.
        if (refusedAsReadOnly(kImportTitle, parent))
            return;
        // Declared outside the block so that it outlives BusyPointer, which is gone before the
        // plan dialog opens.
        std::optional<ImportPlan> plan;
        {
            BusyPointer busy;
            plan = planEbirdImport(db, readEbirdFile(path));
        }
        FrmImportPlan ask(*plan, parent);
        if (ask.exec() != QDialog::Accepted)
            return;
        if (!importWithProgress(db, *plan, parent)) {
            showInformation(kImportTitle, tr("The import was cancelled; nothing was written."), parent);
            return;
        }
        // Sent before the closing message, so directly connected listeners have run by the time
        // the box opens.
        emit sightingsChanged();
        showInformation(kImportTitle, tr("Imported %n sighting(s) from %1.", nullptr, int(plan->sightings.size()))
                                          .arg(plan->file.fileName),
                        parent);
    } catch (const ExchangeError& e) {
        showProblem(kImportTitle, e.message(), parent);
    } catch (const SorviError& e) {
        showFailure(e, parent);
    }
}

void EbirdTransfer::exportEbird(const std::optional<SqlQuery>& view, QWidget* parent)
{
    const QString path = chooseFile(FileChoice::Save, kExportTitle, kCsvFilter, parent);
    if (!path.isEmpty())
        exportTo(path, view, parent);
}

void EbirdTransfer::exportTo(const QString& path, const std::optional<SqlQuery>& view, QWidget* parent)
{
    try {
        // Declared outside the block so that the progress bar is destroyed before a result message
        // opens.
        EbirdExport written;
        {
            // Every sighting of a long list takes seconds: show how far it is and let it be stopped.
            QProgressDialog progress(tr("Exporting sightings for eBird..."), tr("Cancel"), 0, 1, parent);
            progress.setObjectName(QStringLiteral("prgExport"));
            progress.setWindowTitle(kExportTitle);
            progress.setWindowModality(Qt::WindowModal);
            progress.setMinimumDuration(0);
            // With auto reset on, reaching the maximum would clear the Cancel flag before the
            // callback reads it.
            progress.setAutoReset(false);
            progress.setAutoClose(false);
            written = exportEbirdRecords(requireAppDatabase(), path, view, [&progress](int done, int total) {
                // A total of 0 is raised to 1, as a range of 0 to 0 would show an endless busy
                // bar. The value is capped the same way: 3 of 10 stays 3, 0 of 0 shows as 0 of 1.
                progress.setMaximum(std::max(total, 1));
                progress.setValue(std::min(done, std::max(total, 1)));
                QApplication::processEvents();
                return !progress.wasCanceled();
            });
        }
        const QString which = view ? tr("the sightings of the current view") : tr("every sighting");
        // The file name is filled in last, so a percent sign in it cannot be taken for a marker by
        // a later arg().
        QString text = tr("Wrote %1 (%2) to %3 in eBird's record format.")
                           .arg(which).arg(written.written).arg(QFileInfo(path).fileName());
        if (written.undated > 0)
            text += u' ' + undatedLeftOut(written.undated);
        showInformation(kExportTitle, text, parent);
    } catch (const ExportCancelled&) {
        showInformation(kExportTitle, tr("The export was cancelled; no file was written."), parent);
    } catch (const ExchangeError& e) {
        showProblem(kExportTitle, e.message(), parent);
    } catch (const SorviError& e) {
        showFailure(e, parent);
    }
}

void EbirdTransfer::undoLastImport(QWidget* parent)
{
    try {
        Database& db = requireAppDatabase();
        if (refusedAsReadOnly(kUndoTitle, parent))
            return;
        const std::optional<ImportRecord> last = lastEbirdImport(db);
        if (!last) {
            showInformation(kUndoTitle, tr("There is no eBird import to undo."), parent);
            return;
        }
        // The two-string arg() fills both markers in one pass, so a file name containing "%3" is
        // left alone. Only the first ten characters of importedAt are shown: a stamp beginning
        // 2024-05-01 appears as just that.
        const QString question = tr("Remove the %1 sightings imported from %2 on %3, and the list entries "
                                    "that import added?")
                                     .arg(last->sightings)
                                     .arg(last->fileName, last->importedAt.left(10));
        if (!confirm(kUndoTitle, question, PromptIcon::Question, parent))
            return;
        UndoResult undone;
        {
            BusyPointer busy;
            undone = undoLastEbirdImport(db);
        }
        emit sightingsChanged();
        // These counts are the ones the removal returned, not those quoted in the question.
        showInformation(kUndoTitle, tr("Removed %1 sightings and %2 list entries.").arg(undone.sightings).arg(undone.entries),
                        parent);
    } catch (const ExchangeError& e) {
        showProblem(kUndoTitle, e.message(), parent);
    } catch (const SorviError& e) {
        showFailure(e, parent);
    }
}
