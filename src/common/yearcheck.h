#pragma once

#include <QString>

// The year box's value: the longest leading part that reads as a number; "" reads as 0.
int leadingYearValue(const QString& text);
// The year check: the value lies between 1000 and 9999.
bool yearCheckPasses(const QString& text);
