#pragma once

#include <QString>

class QLineEdit;
class QComboBox;

// Field-entry selection: a box that receives the focus selects from its first character
// for (length of its trimmed text) + 1 characters, at most the whole text.
int fieldEntrySelectionLength(const QString& text);
void installFieldEntrySelection(QLineEdit* edit);
