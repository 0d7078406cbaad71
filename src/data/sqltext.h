#pragma once

#include "sqlquery.h"

#include <QString>
#include <optional>

// Helpers for the little SQL text the program writes itself.

// "abc" -> "\"abc\"": an identifier quoted for SQLite (inner quotes doubled).
QString quoteIdentifier(const QString& name);

// True for a plain identifier: a letter or "_", then letters, digits or "_".
bool isPlainIdentifier(const QString& name);

// A pattern of "*" (any run) and "?" (one character) as a LIKE pattern with "\" as
// escape, so that "%" and "_" typed by the user match only themselves. Use it with
// likeOperator().
QString likePattern(const QString& wildcards);
// " LIKE ? ESCAPE '\\'": the operator text that goes with likePattern().
QString likeOperator();

// A SELECT without its WHERE clause (the outermost one), the values bound in that clause
// dropped from parameters. Nothing when the text has no such clause or cannot be taken
// apart safely: a compound SELECT, or parameters other than plain "?".
std::optional<SqlQuery> withoutWhereClause(const QString& sql, const QVariantList& parameters);
