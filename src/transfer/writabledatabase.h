#pragma once

#include <QString>

class QWidget;

// Whole-list changes need the database writable: true after telling the user (under
// title) that it is open read-only here, false when the change may go ahead.
bool refusedAsReadOnly(const QString& title, QWidget* parent);
