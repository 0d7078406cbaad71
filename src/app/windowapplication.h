#pragma once

#include <QCoreApplication>
#include <memory>

// The application object for the windows. Where no window can be shown (no DISPLAY or
// WAYLAND_DISPLAY and no -platform or QT_QPA_PLATFORM, or a display that does not answer)
// it prints a one-line reason on stderr and ends the program with status 1, instead of
// Qt's abort.
std::unique_ptr<QCoreApplication> makeWindowApplication(int& argc, char** argv);
