#pragma once

#include "data/sqlquery.h"

#include <QDate>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

// The record-selection formula language of the report templates:
//   {Table.Field}   'text' (a quote inside doubled)   Date(y, m, d)
//   a = b, <>, <, <=, >, >=    'text' IN {Table.Field} (the field contains the text)
//   Not x, x And y, x Or y, parentheses; keywords in any case, blanks anywhere.
// And binds before Or. Every failure is a SorviError 20515 whose text names the 1-based
// column, e.g. "Error in formula at position 14: expected a field reference."
// Parentheses and Not nest at most MaxFormulaDepth deep, so that neither this parser nor
// the engine's runs out of stack; And/Or chains of any length are flat.
constexpr int MaxFormulaDepth = 32;

struct FieldRef {
    QString table;
    QString field;
    int position = 0;   // column of the opening brace
    QString text() const { return QLatin1Char('{') + table + QLatin1Char('.') + field + QLatin1Char('}'); }
};

struct FormulaOperand {
    enum class Kind { Field, Text, Date };
    Kind kind = Kind::Text;
    FieldRef field;
    QString text;
    QDate date;
    int position = 0;
};

struct FormulaNode {
    enum class Kind { Or, And, Not, Compare, Contains };
    Kind kind = Kind::Compare;
    int position = 0;
    // Or, And: two or more terms, in order; Not: one.
    std::vector<std::unique_ptr<FormulaNode>> terms;
    // Compare: lhs op rhs; Contains: lhs (the text) IN rhs (a field).
    QString op;
    FormulaOperand lhs;
    FormulaOperand rhs;
};

// Parses a whole formula; returns nullptr for a formula of blanks only.
std::unique_ptr<FormulaNode> parseFormula(const QString& formula);

// "{Table.Field}" alone (template columns, join conditions).
FieldRef parseFieldRef(const QString& text);

// "+{Table.Field}" or "-{Table.Field}".
struct SortKey {
    FieldRef field;
    bool descending = false;
};
SortKey parseSortKey(const QString& key);

// "name = 'literal'": the name may hold blanks ("State Name").
struct FormulaAssignment {
    QString name;
    QString value;
};
FormulaAssignment parseFormulaAssignment(const QString& assignment);

// Writes a text as a literal of the language, inner quotes doubled.
QString formulaLiteral(const QString& text);

// Maps a field reference to its SQL column expression; throws SorviError 20530 for an
// unknown table or field.
using FieldResolver = std::function<QString(const FieldRef&)>;

// The tree as an SQL condition; every literal becomes a bound value. A text literal
// compares with a field without regard to case for every letter (data/textfold.h), so
// the condition needs a connection opened by Database.
SqlQuery compileFormula(const FormulaNode& node, const FieldResolver& resolve);
