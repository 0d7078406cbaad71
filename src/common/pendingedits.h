#pragma once

class BoundView;
class QWidget;

// Writes the edits in view's bound fields as leaving the row writes them
// (BoundView::writeFields). When the write fails it shows why over window and returns
// false: the edit stays in the fields (after 3197 they show the row as stored), and a
// window that was closing stays open so that nothing the user typed is lost unseen.
bool writePendingEdits(BoundView& view, QWidget* window);
