#pragma once

#include <Qt>

class QEvent;
class QWidget;

// The list windows have a fixed size: title, system menu, minimise and close, no maximise.
constexpr Qt::WindowFlags kFixedFrameHints = Qt::CustomizeWindowHint | Qt::WindowTitleHint
    | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

// Call from window's event(): when the main window puts it into an MDI frame that is not
// shown yet, the frame gets the same hints (a frame given none offers to maximise).
void adoptFixedFrame(QWidget* window, QEvent* event);
