#pragma once

#include "reports/printing.h"

// The entry points of the print module, looked up by these names when it is loaded.
extern "C" {
using SorviPrintFunction = bool (*)(const PrintJob& job, const PrintPages& paint, QWidget* parent, QString* outputFile);
using SorviPageSetupFunction = bool (*)(QPageLayout& layout, QWidget* parent);
}

inline constexpr char kPrintFunctionName[] = "sorviPrint";
inline constexpr char kPageSetupFunctionName[] = "sorviPageSetup";
