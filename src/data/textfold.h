#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariantList>

struct sqlite3;

// Text compared without regard to case for every letter, not only ASCII as SQLite's
// NOCASE and LIKE do. Sorvi's connection knows two helpers that only the statements the
// program writes use (the schema never names them, so the sqlite3 shell still reads and
// writes the file): the function sorvi_fold(x) and the collation SORVI_TEXT.

// The text in one case for comparing equal: Unicode case folding of the NFC form.
QString foldText(const QString& text);
bool isAscii(QStringView text);

// The sorting order of SORVI_TEXT: letters first by their base letter ("É" with "E"),
// then by accent; case never counts. Returns <0, 0 or >0.
int compareText(QStringView a, QStringView b);
// Sorts texts in the order of compareText(); equal texts keep their order.
void sortTexts(QStringList& texts);

// Registers sorvi_fold() and SORVI_TEXT on a connection; false when SQLite refuses.
bool registerTextFunctions(sqlite3* db);

// SQL conditions over a text column (one whose declared collation is NOCASE, so that the
// ASCII part may use its index) that match value without regard to case. Each appends
// its bound values to params. An ASCII value keeps the plain, index-friendly form; any
// other value adds a range on its ASCII prefix, which an index can use, to the folded
// comparison.
QString textEquals(const QString& column, const QString& value, QVariantList& params);
QString textNotEquals(const QString& column, const QString& value, QVariantList& params);
// pattern: a LIKE pattern with "\" as escape (see likePattern()).
QString textLike(const QString& column, const QString& pattern, QVariantList& params);
// True when column contains text anywhere; "%" and "_" in text match only themselves.
QString textContains(const QString& column, const QString& text, QVariantList& params);
// "<", "<=", ">", ">=" in the order of SORVI_TEXT.
QString textOrdered(const QString& column, const QString& op, const QString& value, QVariantList& params);
// The collation clause for sorting a text column: " COLLATE SORVI_TEXT".
QString textCollation();
