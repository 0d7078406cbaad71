#pragma once

#include <QString>

class QWidget;
class HelpViewer;

// The help commands the program uses.
constexpr qint16 kHelpQuit = 2;
constexpr qint16 kHelpContents = 3;
constexpr qint16 kHelpHelpOnHelp = 4;
constexpr qint16 kHelpPartialKey = 261;   // the search page, with an empty keyword

// The program's help file, "Sorvi.hlp", found by appState().paths. An empty (or blank) name
// means the program has no help: every command then says so.
QString helpFileName();
void setHelpFileName(const QString& name);

// The help routine: commands 2, 3, 4 and 261 go to the help viewer for the help file,
// owned by owner; an empty name shows "No Help File Available", any other command
// "Invalid Help Command Value" (title Sorvi, no icon, OK). What the viewer makes of a
// command (a missing file, say) it shows itself.
void help(QWidget* owner, qint16 command);

// F1: the help file's topic about window (its "helpTopic" property, else by its objectName;
// or those of the window that holds it; "mainwindow.html" for any other), in the viewer. Messages as help() has them.
void helpOnWindow(QWidget* owner, const QWidget* window);
// The topic file helpOnWindow shows for window.
QString helpTopicOf(const QWidget* window);

// The open help viewer, or nullptr.
HelpViewer* helpViewer();
// Closes the viewer if it is open (the program's end).
void closeHelp();
