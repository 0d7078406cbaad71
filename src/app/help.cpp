#include "help.h"

#include "helpviewer.h"

#include "common/appstate.h"
#include "common/placement.h"
#include "common/prompter.h"

#include <QPointer>

namespace {

QString g_helpFileName = QStringLiteral("Sorvi.hlp");
QPointer<HelpViewer> g_viewer;

HelpViewer& viewerFor(QWidget* owner)
{
    if (!g_viewer) {
        g_viewer = new HelpViewer(owner ? owner->window() : nullptr);
        g_viewer->setAttribute(Qt::WA_DeleteOnClose);
        placeWindow(g_viewer, 0);
    }
    return *g_viewer;
}

// The viewer's side of a command: its answer is not looked at.
void carryOut(QWidget* owner, qint16 command, const QString& file)
{
    if (command == kHelpQuit) {
        closeHelp();
        return;
    }
    HelpViewer& viewer = viewerFor(owner);
    viewer.openFile(file);
    if (command == kHelpContents)
        viewer.showContents();
    else if (command == kHelpHelpOnHelp)
        viewer.showHelpOnHelp();
    else
        viewer.showSearch(QString());
    viewer.show();
    viewer.raise();
    viewer.activateWindow();
}

} // namespace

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
        prompter().ask(QStringLiteral("No Help File Available"), kProgramName, PromptIcon::None,
                       PromptButtons::Ok, owner);
        return;
    }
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
