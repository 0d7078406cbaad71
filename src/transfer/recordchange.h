#pragma once

#include <functional>

// Runs a change that rewrites whole tables while the windows that show them are closed,
// and opens them again after; false, and the change not run, when a window refused to
// close. The main window gives it; without one the change just runs.
using WindowsClosedRunner = std::function<bool(const std::function<void()>& change)>;
