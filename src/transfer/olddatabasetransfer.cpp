/*
 * Replaces the open database's records with those of an old Access file, asking before anything is
 * written. importFile reads the tables, plans the conversion, shows the plan, asks once more when
 * sightings would be replaced, and only then backs up and converts inside the runner that closes
 * the windows. readOldFile and runConversion are free functions that take their reader or work as
 * an argument and know nothing of the class. The installed reader is one value shared by the whole
 * process, which setOldFileReader swaps.
 */
#include "olddatabasetransfer.h"

#include "frmimportplan.h"
#include "writabledatabase.h"

#include "common/appdatabase.h"
#include "common/busypointer.h"
#include "common/filechooser.h"
#include "common/prompter.h"
#include "data/database.h"
#include "data/errors.h"
#include "data/statement.h"
#include "exchange/accessreader.h"
#include "exchange/backup.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QProgressDialog>

namespace {

const QString kTitle = QStringLiteral("Import Old Database");

int sightingCount(Database& db)
{
    Statement count(db, QStringLiteral("SELECT COUNT(*) FROM Sightings"));
    return count.next() ? count.value(0).toInt() : 0;
}

OldDatabase readAccessFile(const QString& path, const QString& password)
{
    return AccessReader::readTables(path, oldTableNames(), password);
}

OldFileReader& installedReader()
{
    // Built on first use, so it does not depend on the order in which static objects of other
    // files are set up. Getter and setter share it through the returned reference.
    static OldFileReader read = readAccessFile;
    return read;
}

} // namespace

const OldFileReader& oldFileReader()
{
    return installedReader();
}

void setOldFileReader(OldFileReader read)
{
    // An empty std::function throws when called, so it is replaced here and never stored.
    installedReader() = read ? std::move(read) : OldFileReader(readAccessFile);
}

// Calls work once, on this thread, and returns its result unchanged. The bar lives exactly as long
// as that call, so it also goes away when work throws.
bool runConversion(const QString& title, QWidget* parent, const std::function<bool(const ConversionProgress&)>& work)
{
    QProgressDialog progress(QObject::tr("Bringing over the old records..."), QObject::tr("Cancel"), 0, 1, parent);
    progress.setObjectName(QStringLiteral("prgConvert"));
    progress.setWindowTitle(title);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    // Reaching the end must not clear a Cancel pressed just before the commit.
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    return work([&progress](int done, int total) {
        // The real total arrives only with the reports, so the bar starts at 0 to 1 and is
        // adjusted on each call. A total of 0 counts as 1, as 0 to 0 would show an endless busy
        // bar, and done is capped: 12 of 10 shows as 10.
        progress.setMaximum(qMax(total, 1));
        progress.setValue(qMin(done, qMax(total, 1)));
        // Lets a click on Cancel register before wasCanceled is read.
        QApplication::processEvents();
        return !progress.wasCanceled();
    });
}

OldDatabaseTransfer::OldDatabaseTransfer(WindowsClosedRunner runClosed, QObject* parent)
    : QObject(parent), m_runClosed(std::move(runClosed))
{
}

void OldDatabaseTransfer::importOldDatabase(QWidget* parent)
{
    // Refused before a file is chosen, not after.
    if (refusedAsReadOnly(kTitle, parent))
        return;
    const QString path = chooseFile(FileChoice::Open, kTitle,
                                    tr("Access databases (*.mdb *.accdb);;All files (*)"), parent);
    if (!path.isEmpty())
        importFile(path, parent);
}

// The first try uses an empty password, so a file that needs none opens without a question. Each
// ErrPassword brings the prompt and another try, with no limit on their number; only success or a
// dismissed prompt ends the loop normally. old is assigned only when the reader returns.
bool readOldFile(const OldFileReader& read, const QString& path, const QString& title, OldDatabase& old,
                 QWidget* parent)
{
    QString password;
    QString question = QObject::tr("'%1' is protected by a password. Password:").arg(QFileInfo(path).fileName());
    for (;;) {
        try {
            // Scoped to the try block, so it is gone before the password box opens.
            BusyPointer busy;
            old = read(path, password);
            return true;
        } catch (const SorviError& e) {
            if (e.number() != ErrPassword)
                throw;
        }
        QInputDialog ask(parent);
        ask.setObjectName(QStringLiteral("dlgPassword"));
        ask.setWindowTitle(title);
        ask.setLabelText(question);
        ask.setTextEchoMode(QLineEdit::Password);
        if (ask.exec() != QDialog::Accepted)
            return false;
        password = ask.textValue();
        // Only now has the user given a password that failed; the first prompt follows the empty
        // one.
        question = QObject::tr("That is not the password of '%1'. Password:").arg(QFileInfo(path).fileName());
    }
}

void OldDatabaseTransfer::importFile(const QString& path, QWidget* parent)
{
    // For messages only; the reader gets path as it came.
    const QString file = QDir::toNativeSeparators(path);
    try {
        Database& db = requireAppDatabase();
        if (refusedAsReadOnly(kTitle, parent))
            return;
        OldDatabase old;
        if (!readOldFile(oldFileReader(), path, kTitle, old, parent))
            return;
        const ConversionPlan plan = planConversion(old);
        if (!plan.canConvert()) {
            prompter().ask(tr("'%1' holds no records Sorvi can bring over; nothing was changed.\n\n%2")
                               .arg(file, plan.describe().join(u'\n')),
                           kTitle, PromptIcon::Critical, PromptButtons::Ok, parent);
            return;
        }
        // Import may be on without a further test, because canConvert() has just held.
        FrmImportPlan ask(kTitle, plan.describe(), true, QStringLiteral("olddatabase.html"), parent);
        if (ask.exec() != QDialog::Accepted)
            return;
        // Sightings alone decide whether the second question comes; at 0 the accepted plan is
        // enough.
        const int held = sightingCount(db);
        if (held > 0 &&
            !confirm(kTitle,
                     tr("The open database holds %1 sightings. The old file's records replace everything in it: "
                        "birds, checklists, sightings and the region and site lists. Nothing is merged.\n\n"
                        "A backup copy of the current file is made first. Replace everything?")
                         .arg(held),
                     PromptIcon::Question, parent))
            return;
        // Two outcomes are kept apart: ran is false when a window refused to close and the change
        // was not run, written is false when it ran but was cancelled. The lambda captures locals
        // by reference, so the runner has to call it before returning.
        bool written = false;
        const bool ran = m_runClosed([&] {
            // Comes first in the change, so if the backup throws, the conversion is not started.
            Backups::beforeChange(db, QStringLiteral("import"));
            written = runConversion(kTitle, parent, [&](const ConversionProgress& progress) {
                return convertOldDatabase(old, db, progress);
            });
        });
        if (!ran)
            return;
        if (!written) {
            showInformation(kTitle, tr("The import was cancelled; nothing was written."), parent);
            return;
        }
        // Counts again, to report what the database holds now. Both paths go in with one arg()
        // call, so a percent sign in the first is not expanded.
        showInformation(kTitle, tr("The records of '%1' are now in '%2': %3 sightings. The old file is unchanged.")
                                    .arg(file, QDir::toNativeSeparators(db.path()))
                                    .arg(sightingCount(db)),
                        parent);
    } catch (const SorviError& e) {
        showFailure(e, parent);
    }
}
