/*
 * Builds and takes apart small pieces of SQLite statement text. The quoting and pattern helpers
 * turn one string into another and keep no state; likePattern() makes the value to bind and
 * likeOperator() the text it is bound in, so both must agree on the backslash as escape.
 * withoutWhereClause() scans the text once, skipping quotes and comments and following the
 * parenthesis depth, and counts the "?" marks as it goes, so that the text cut out and the values
 * dropped stay in step.
 */
#include "sqltext.h"

#include <QStringList>

QString quoteIdentifier(const QString& name)
{
    QString inner = name;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// Only ASCII letters count: "a1" passes, "1a" and "é" do not. A keyword such as "order" passes
// too, since only the characters are looked at.
bool isPlainIdentifier(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const bool letter = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!(letter || c == QLatin1Char('_') || (digit && i > 0)))
            return false;
    }
    return true;
}

// "a_b*" becomes "a\_b%". A typed backslash is escaped as well, or it would take the special
// meaning from the character after it.
QString likePattern(const QString& wildcards)
{
    QString out;
    out.reserve(wildcards.size());
    for (const QChar c : wildcards) {
        if (c == QLatin1Char('*'))
            out += QLatin1Char('%');
        else if (c == QLatin1Char('?'))
            out += QLatin1Char('_');
        else if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\') + c;
        else
            out += c;
    }
    return out;
}

QString likeOperator()
{
    return QStringLiteral(" LIKE ? ESCAPE '\\'");
}

namespace {

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Index just past a quoted text or identifier opening at from ('...', "...", `...`, [...]).
qsizetype pastQuoted(const QString& sql, qsizetype from)
{
    const QChar open = sql.at(from);
    const QChar close = open == QLatin1Char('[') ? QLatin1Char(']') : open;
    qsizetype i = from + 1;
    while (i < sql.size()) {
        if (sql.at(i) == close) {
            // A doubled quote stands for the quote itself.
            if (close != QLatin1Char(']') && i + 1 < sql.size() && sql.at(i + 1) == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    // Without a closing quote the rest of the text counts as quoted, which ends the caller's scan.
    return i;
}

} // namespace

// With the values (1, 2, 3), "SELECT ?, a FROM t WHERE b = ? ORDER BY a LIMIT ?" has one mark
// before the clause and one inside it, so it becomes "SELECT ?, a FROM t ORDER BY a LIMIT ?" with
// (1, 3).
std::optional<SqlQuery> withoutWhereClause(const QString& sql, const QVariantList& parameters)
{
    static const QStringList afterWhere{QStringLiteral("GROUP"), QStringLiteral("ORDER"), QStringLiteral("LIMIT"),
                                        QStringLiteral("WINDOW")};
    static const QStringList compound{QStringLiteral("UNION"), QStringLiteral("INTERSECT"), QStringLiteral("EXCEPT")};
    qsizetype whereStart = -1;
    // The full size also means that no end has been found yet, which the tests below rely on.
    qsizetype whereEnd = sql.size();
    int marksBefore = 0;
    int marksInside = 0;
    int depth = 0;
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            i = pastQuoted(sql, i);
            continue;
        }
        if (sql.mid(i, 2) == QLatin1String("--")) {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? sql.size() : end + 1;
            continue;
        }
        if (sql.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? sql.size() : end + 2;
            continue;
        }
        if (c == QLatin1Char('?')) {
            if (i + 1 < sql.size() && sql.at(i + 1).isDigit())
                return std::nullopt;
            // Marks count at any depth, since those in a subquery take their values from the same
            // list, in text order.
            if (whereStart < 0)
                ++marksBefore;
            else if (whereEnd == sql.size())
                ++marksInside;
            ++i;
            continue;
        }
        if ((c == QLatin1Char(':') || c == QLatin1Char('@') || c == QLatin1Char('$')) && i + 1 < sql.size()
            && isWordCharacter(sql.at(i + 1)))
            return std::nullopt;
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        if (!isWordCharacter(c)) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < sql.size() && isWordCharacter(sql.at(end)))
            ++end;
        const QString word = sql.mid(i, end - i).toUpper();
        // Words inside parentheses belong to subqueries or expressions, whose own WHERE or ORDER
        // must not move the cut.
        if (depth == 0) {
            if (compound.contains(word))
                return std::nullopt;
            if (word == QLatin1String("WHERE") && whereStart < 0)
                whereStart = i;
            else if (whereStart >= 0 && whereEnd == sql.size() && afterWhere.contains(word))
                whereEnd = i;
        }
        i = end;
    }
    if (whereStart < 0)
        return std::nullopt;
    // Marks after the clause keep their values, which follow the clause's own.
    QVariantList kept = parameters.mid(0, marksBefore);
    kept += parameters.mid(marksBefore + marksInside);
    return SqlQuery(sql.left(whereStart) + sql.mid(whereEnd), kept);
}
