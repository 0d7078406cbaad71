#pragma once

#include <QString>
#include <functional>

class QWidget;

// Every file the user picks goes through the current chooser, so tests can answer for
// the file dialog as they do for message boxes.
enum class FileChoice { Open, Save };
using FileChooser = std::function<QString(FileChoice choice, const QString& caption, const QString& filter, QWidget* parent)>;

// The chosen file, or empty when the user cancelled. filter as for QFileDialog.
QString chooseFile(FileChoice choice, const QString& caption, const QString& filter, QWidget* parent = nullptr);
// Installs chooser; an empty one restores the file dialog.
void setFileChooser(FileChooser chooser);
