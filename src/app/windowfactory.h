#pragma once

class FrmMain;
class QWidget;

// The task windows that the main window shows, one instance each.
enum class AppWindow {
    Sight,        // sighting entry
    EditList,     // checklist maintenance
    Sites,
    Counties,
    States,
    Countries,
    Names,        // bird names list
    Life,         // detailed life list
    Summary,      // summary life list
    Stats,        // statistics (charts)
    FindRecord,   // find record on the sighting window
};

// The menu commands that move records in and out.
enum class AppCommand {
    ImportEbird,         // "Import eBird Data..."
    ExportEbird,         // "Export for eBird..."
    UndoImport,          // "Undo Last Import"
    ImportOldDatabase,   // "Import Old Database..."
    UpdateBirdList,      // Entries: "Update Bird List..."
};

// Makes the task windows and runs the sighting window's commands for the main window;
// the real one (windows.cpp) knows every window area, tests give a fake.
class WindowFactory {
public:
    virtual ~WindowFactory() = default;
    // A new, loaded window, or nullptr when this build has no such window. main is the
    // main window that will hold it (for its menus and the other open windows).
    virtual QWidget* create(AppWindow which, FrmMain& main) = 0;
    // The Items menu's commands on the open sighting window.
    virtual void restoreFields(QWidget* sightWindow) = 0;
    virtual void clearFilter(QWidget* sightWindow) = 0;
    // A File menu command; the open windows show what it changed.
    virtual void runCommand(AppCommand which, FrmMain& main) = 0;
};
