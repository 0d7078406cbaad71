#pragma once

class QComboBox;

// Field-entry selection for an editable combo box: the combo takes the focus and hands
// it to its line edit itself, past any filter on that edit, so the filter sits on the
// combo. A combo without a line edit is left alone.
void installFieldEntrySelection(QComboBox* combo);
