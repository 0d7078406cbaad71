/*
 * Sends help requests to one shared viewer, built at the first request and reused while it exists.
 * help() takes a command number and helpOnWindow() a window, whose topic page helpTopicOf() finds.
 * Both stop with a message when the file name is blank; otherwise viewerFor() supplies the viewer
 * and settles which window owns it. g_viewer becomes null by itself when the viewer is deleted,
 * and the next request then builds a new one.
 */
#include "help.h"

#include "helpviewer.h"

#include "common/appstate.h"
#include "common/placement.h"
#include "common/prompter.h"

#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QPointer>

namespace {

QString g_helpFileName = QStringLiteral("Sorvi.hlp");
QPointer<HelpViewer> g_viewer;

// Gives the viewer another owning window, where it was and as shown as it was.
void moveViewer(QWidget* owner)
{
    // Changing the parent hides a widget, so its visibility and place are read first and put back
    // afterwards.
    const bool shown = g_viewer->isVisible();
    const QRect where = g_viewer->geometry();
    // The flags are passed along because setParent() without them would turn the viewer into a
    // child drawn inside the owner.
    g_viewer->setParent(owner, g_viewer->windowFlags());
    g_viewer->setGeometry(where);
    if (shown)
        g_viewer->show();
}

// A modal dialog blocks every window but its own: help asked for while one is open is the
// dialog's, and goes back to the window under it when the dialog closes.
HelpViewer& viewerFor(QWidget* owner)
{
    auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // An open modal dialog wins over owner. Otherwise the top-level window around owner is taken,
    // so a child window's viewer belongs to the main frame; with neither, the viewer has no
    // parent.
    QWidget* parent = modal ? modal : owner ? owner->window() : nullptr;
    if (!g_viewer) {
        g_viewer = new HelpViewer(parent);
        g_viewer->setAttribute(Qt::WA_DeleteOnClose);
        // Placed only when built; later requests leave it where the user moved it.
        placeWindow(g_viewer, 0);
    } else if (g_viewer->parentWidget() != parent) {
        moveViewer(parent);
    }
    if (modal) {
        // A viewer still owned by the dialog would be deleted with it, so it moves on as the
        // dialog finishes. Asking for help twice in one dialog makes two connections; the second
        // finds the parent already changed and does nothing. With the viewer as context, the
        // connections end when it is deleted.
        QObject::connect(modal, &QDialog::finished, g_viewer, [modal] {
            if (g_viewer->parentWidget() == modal)
                moveViewer(modal->parentWidget() ? modal->parentWidget()->window() : nullptr);
        });
    }
    return *g_viewer;
}

// The viewer's side of a command: its answer is not looked at.
void carryOut(QWidget* owner, qint16 command, const QString& file)
{
    // Handled before viewerFor(), which would otherwise build a viewer just to close it.
    if (command == kHelpQuit) {
        closeHelp();
        return;
    }
    HelpViewer& viewer = viewerFor(owner);
    // If the file cannot be opened, the viewer puts up its own message, and the show calls below
    // leave it standing.
    viewer.openFile(file);
    if (command == kHelpContents)
        viewer.showContents();
    else if (command == kHelpHelpOnHelp)
        viewer.showHelpOnHelp();
    else
        viewer.showSearch(QString());
    // All three are needed: the viewer may be new, or already open but behind other windows.
    viewer.show();
    viewer.raise();
    viewer.activateWindow();
}

void sayNoHelpFile(QWidget* owner)
{
    prompter().ask(QStringLiteral("No Help File Available"), kProgramName, PromptIcon::None,
                   PromptButtons::Ok, owner);
}

// Each window's topic, by the window's objectName.
const QHash<QString, QString>& windowTopics()
{
    // The keys must equal the names given to setObjectName(). A window renamed there but not here
    // falls back to a parent's topic or to the main window's.
    static const QHash<QString, QString> topics{
        {QStringLiteral("frmSight"), QStringLiteral("sighting.html")},
        {QStringLiteral("frmFind"), QStringLiteral("chooser.html")},
        {QStringLiteral("frmFilter"), QStringLiteral("filter.html")},
        {QStringLiteral("frmFindRecord"), QStringLiteral("findrecord.html")},
        {QStringLiteral("frmEditList"), QStringLiteral("checklists.html")},
        {QStringLiteral("frmName"), QStringLiteral("birdnames.html")},
        {QStringLiteral("frmFind2"), QStringLiteral("birdnames.html")},
        {QStringLiteral("frmSite"), QStringLiteral("regionlists.html")},
        {QStringLiteral("frmCounty"), QStringLiteral("regionlists.html")},
        {QStringLiteral("frmState"), QStringLiteral("regionlists.html")},
        {QStringLiteral("frmCountry"), QStringLiteral("regionlists.html")},
        {QStringLiteral("frmLife"), QStringLiteral("lifelist.html")},
        {QStringLiteral("frmSummary"), QStringLiteral("summary.html")},
        {QStringLiteral("frmStats"), QStringLiteral("statistics.html")},
        {QStringLiteral("frmDroppedBirds"), QStringLiteral("birdnames.html")},
        {QStringLiteral("frmMoveSightings"), QStringLiteral("birdnames.html")},
        {QStringLiteral("frmReportPreview"), QStringLiteral("reports.html")},
        {QStringLiteral("frmRestore"), QStringLiteral("backups.html")},
        {QStringLiteral("frmHelp"), QStringLiteral("helponhelp.html")},
    };
    return topics;
}

} // namespace

QString helpTopicOf(const QWidget* window)
{
    // The nearest match wins, and at each level the property goes before the table. With the focus
    // on the list in the restore dialog, "lstBackups" has no entry, its parent "frmRestore" has,
    // and the result is "backups.html".
    for (const QWidget* w = window; w; w = w->parentWidget()) {
        if (const QString own = w->property("helpTopic").toString(); !own.isEmpty())
            return own;
        const auto topic = windowTopics().constFind(w->objectName());
        if (topic != windowTopics().constEnd())
            return *topic;
    }
    return QStringLiteral("mainwindow.html");
}

void helpOnWindow(QWidget* owner, const QWidget* window)
{
    const QString name = g_helpFileName.trimmed();
    if (name.isEmpty()) {
        sayNoHelpFile(owner);
        return;
    }
    HelpViewer& viewer = viewerFor(owner);
    viewer.openFile(appState().paths.findFile(name));
    viewer.showTopicPage(helpTopicOf(window));
    viewer.show();
    viewer.raise();
    viewer.activateWindow();
}

QString helpFileName()
{
    return g_helpFileName;
}

void setHelpFileName(const QString& name)
{
    g_helpFileName = name;
}

void help(QWidget* owner, qint16 command)
{
    const QString name = g_helpFileName.trimmed();
    if (name.isEmpty()) {
        sayNoHelpFile(owner);
        return;
    }
    // Only these four numbers reach carryOut(), so its last branch stands for kHelpPartialKey
    // alone.
    switch (command) {
    case kHelpQuit:
    case kHelpContents:
    case kHelpHelpOnHelp:
    case kHelpPartialKey:
        carryOut(owner, command, appState().paths.findFile(name));
        return;
    default:
        prompter().ask(QStringLiteral("Invalid Help Command Value"), kProgramName, PromptIcon::None,
                       PromptButtons::Ok, owner);
    }
}

HelpViewer* helpViewer()
{
    return g_viewer;
}

void closeHelp()
{
    if (g_viewer)
        g_viewer->close();
}
