/*
 * Sends a file question to the installed chooser when there is one, otherwise to Qt's dialog,
 * opened in the home folder.
 */
#include "filechooser.h"

#include <QDir>
#include <QFileDialog>

namespace {

FileChooser& installed()
{
    static FileChooser chooser;
    return chooser;
}

} // namespace

QString chooseFile(FileChoice choice, const QString& caption, const QString& filter, QWidget* parent)
{
    // An empty std::function tests false; calling it would throw.
    if (installed())
        return installed()(choice, caption, filter, parent);
    return choice == FileChoice::Open ? QFileDialog::getOpenFileName(parent, caption, QDir::homePath(), filter)
                                      : QFileDialog::getSaveFileName(parent, caption, QDir::homePath(), filter);
}

void setFileChooser(FileChooser chooser)
{
    installed() = std::move(chooser);
}
