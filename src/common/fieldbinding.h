#pragma once

#include <QString>

class BoundView;
class QLineEdit;
class QComboBox;
class QLabel;

// Ties a widget to a column of the view's current row (see BoundView). Labels are shown
// only; line edits and editable combo boxes write their text back. A line edit's maximum
// length when it is bound limits typing only: a longer stored value shows whole and is
// written back only when the user changed it.
void bindLineEdit(BoundView& view, const QString& column, QLineEdit* edit);
void bindComboBox(BoundView& view, const QString& column, QComboBox* combo);
// A label shows the value; one too wide for it carries the whole value as its tooltip.
void bindLabel(BoundView& view, const QString& column, QLabel* label);
