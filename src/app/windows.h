#pragma once

#include "windowfactory.h"

#include <memory>

// The real task windows of every window area in this build, wired together.
std::unique_ptr<WindowFactory> makeAppWindows();
