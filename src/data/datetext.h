#pragma once

#include <QDate>
#include <QString>
#include <optional>

// The date test: month/day/year with a two- or four-digit year (30-99 are 19xx, 00-29
// 20xx) or ISO year-month-day; blanks around the text are ignored. The empty text and
// impossible dates (02/30/97) are no dates.
std::optional<QDate> parseDateText(const QString& text);
inline bool isDateText(const QString& text) { return parseDateText(text).has_value(); }

// How dates are shown: MM/dd/yyyy.
QString formatDate(const QDate& date);
// How dates are stored: yyyy-MM-dd.
QString isoDate(const QDate& date);
