/*
 * Gives SQLite text comparison beyond ASCII and builds the conditions that use it.
 * registerTextFunctions() adds the function sorvi_fold and the collation SORVI_TEXT to a
 * connection, and must have run there before a statement names either. The text... builders return
 * SQL with "?" marks and append the values to params in the same order, so their results must be
 * joined in the order of the calls. ASCII values get a plain condition on the column; others
 * compare folded text, narrowed by a range where a fixed ASCII start allows it.
 */
#include "textfold.h"

#include <sqlite3.h>

#include <algorithm>

namespace {

// Registration and textCollation() both take the name from here, so they cannot differ.
const char* const kCollation = "SORVI_TEXT";

constexpr char16_t asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

bool isMark(QChar c)
{
    const QChar::Category cat = c.category();
    return cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing;
}

// The two keys of the sorting order: base letters only, and base letters with accents.
QString accentedKey(QStringView text)
{
    return text.toString().normalized(QString::NormalizationForm_D).toCaseFolded();
}

QString baseKey(const QString& accented)
{
    QString out;
    out.reserve(accented.size());
    for (const QChar c : accented)
        if (!isMark(c))
            out += c;
    return out;
}

// SORVI_TEXT on UTF-8: ASCII text, by far the most common, is compared in place.
int collate(void*, int n1, const void* p1, int n2, const void* p2)
{
    const auto* a = static_cast<const unsigned char*>(p1);
    const auto* b = static_cast<const unsigned char*>(p2);
    const int n = std::min(n1, n2);
    int i = 0;
    for (; i < n; ++i) {
        // From the first non-ASCII byte on, bytes no longer tell the order, so the whole texts go
        // to compareText().
        if ((a[i] | b[i]) & 0x80)
            break;
        const int ca = asciiLower(a[i]), cb = asciiLower(b[i]);
        if (ca != cb)
            return ca - cb;
    }
    // "Anna" against "Annabel" gives 4 - 7, so the shorter comes first. "Cafe" against "Cafe" with
    // a combining accent goes on to compareText(), where the base letters are equal and the accent
    // decides.
    if (i == n) {
        // One is an ASCII prefix of the other; the rest decides only if it is ASCII too
        // (a combining accent after the prefix sorts at the second level).
        const unsigned char* rest = n1 > n ? a + n : b + n;
        const int restSize = std::max(n1, n2) - n;
        bool ascii = true;
        for (int k = 0; k < restSize && ascii; ++k)
            ascii = !(rest[k] & 0x80);
        if (ascii)
            return n1 - n2;
    }
    return compareText(QString::fromUtf8(reinterpret_cast<const char*>(a), n1),
                       QString::fromUtf8(reinterpret_cast<const char*>(b), n2));
}

void foldFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    // NULL, numbers and blobs pass through unchanged, so a NULL column still gives NULL in the
    // condition around it.
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_value(context, argv[0]);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int size = sqlite3_value_bytes(argv[0]);
    const QByteArray folded = foldText(QString::fromUtf8(text, size)).toUtf8();
    sqlite3_result_text(context, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

// The ASCII start of value, in lower case: every text that folds equal to value starts
// with it (without regard to ASCII case), so a NOCASE index can narrow the search.
QString asciiPrefix(const QString& value)
{
    QString prefix;
    for (const QChar c : value) {
        if (c.unicode() > 127)
            break;
        prefix += QChar(asciiLower(c.unicode()));
    }
    return prefix;
}

// "column >= prefix AND column < next AND " for a non-empty prefix, else "".
QString prefixRange(const QString& column, const QString& prefix, QVariantList& params)
{
    if (prefix.isEmpty())
        return QString();
    // "caf" gives the range from "caf" up to, but not including, "cag". The bounds are in lower
    // case, so the range takes in "Café" only where the column compares without regard to case.
    params.append(prefix);
    const char16_t last = prefix.back().unicode();
    // The next character would no longer be ASCII, so only the lower bound is used.
    if (last >= 127)
        return column + QStringLiteral(" >= ? AND ");
    params.append(QString(prefix.chopped(1) + QChar(char16_t(last + 1))));
    return column + QStringLiteral(" >= ? AND ") + column + QStringLiteral(" < ? AND ");
}

// The start of a LIKE pattern before its first wildcard, escapes removed.
QString literalStart(const QString& pattern)
{
    // "50\%a_b" gives "50%a". A pattern that opens with a wildcard gives an empty start, and so no
    // range; a lone backslash at the end is kept as it is.
    QString out;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('%') || c == QLatin1Char('_'))
            break;
        if (c == QLatin1Char('\\') && i + 1 < pattern.size())
            out += pattern.at(++i);
        else
            out += c;
    }
    return out;
}

QString folded(const QString& column)
{
    return QStringLiteral("sorvi_fold(") + column + QLatin1Char(')');
}

} // namespace

QString foldText(const QString& text)
{
    // Lower case is all that folding does to ASCII, so this shortcut agrees with the longer way
    // below.
    if (isAscii(text))
        return text.toLower();
    return text.normalized(QString::NormalizationForm_C).toCaseFolded();
}

bool isAscii(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() > 127)
            return false;
    return true;
}

// Accents count only when the base letters of the whole texts are equal: "é" sorts before "f"
// because "e" does, while "cote" and "coté" tie on base letters and the accent puts "coté" second.
// Texts that differ only in case compare equal.
int compareText(QStringView a, QStringView b)
{
    if (isAscii(a) && isAscii(b)) {
        const qsizetype n = std::min(a.size(), b.size());
        for (qsizetype i = 0; i < n; ++i) {
            const int d = int(asciiLower(a.at(i).unicode())) - int(asciiLower(b.at(i).unicode()));
            if (d != 0)
                return d;
        }
        return int(a.size() - b.size());
    }
    const QString accentedA = accentedKey(a), accentedB = accentedKey(b);
    if (const int primary = baseKey(accentedA).compare(baseKey(accentedB)); primary != 0)
        return primary;
    return accentedA.compare(accentedB);
}

void sortTexts(QStringList& texts)
{
    // Stable, so that texts which compare equal, such as "Anna" and "anna", keep the order they
    // came in.
    std::stable_sort(texts.begin(), texts.end(),
                     [](const QString& a, const QString& b) { return compareText(a, b) < 0; });
}

bool registerTextFunctions(sqlite3* db)
{
    // SQLITE_DETERMINISTIC promises the same result for the same input, which SQLite requires of a
    // function used in an index.
    return sqlite3_create_function_v2(db, "sorvi_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                      foldFunction, nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_create_collation_v2(db, kCollation, SQLITE_UTF8, nullptr, collate, nullptr) == SQLITE_OK;
}

QString textEquals(const QString& column, const QString& value, QVariantList& params)
{
    if (isAscii(value)) {
        params.append(value);
        return column + QStringLiteral(" = ?");
    }
    // Form C comes first so that "café" typed with a separate accent gives the prefix "caf" and
    // not "cafe", which would leave out rows stored with the single character "é". The range's
    // values must be appended before the folded one, as their marks stand first.
    const QString range = prefixRange(column, asciiPrefix(value.normalized(QString::NormalizationForm_C)), params);
    params.append(foldText(value));
    return QLatin1Char('(') + range + folded(column) + QStringLiteral(" = ?)");
}

QString textNotEquals(const QString& column, const QString& value, QVariantList& params)
{
    if (isAscii(value)) {
        params.append(value);
        return column + QStringLiteral(" <> ?");
    }
    // No range here: it would drop the rows outside it, and those are unequal ones that belong in
    // the result.
    params.append(foldText(value));
    return folded(column) + QStringLiteral(" <> ?");
}

QString textLike(const QString& column, const QString& pattern, QVariantList& params)
{
    const QString like = QStringLiteral(" LIKE ? ESCAPE '\\'");
    if (isAscii(pattern)) {
        params.append(pattern);
        return column + like;
    }
    const QString range = prefixRange(column, asciiPrefix(literalStart(pattern).normalized(QString::NormalizationForm_C)), params);
    // Folding leaves "%", "_" and the backslash as they are, so the pattern keeps its wildcards
    // and escapes.
    params.append(foldText(pattern));
    return QLatin1Char('(') + range + folded(column) + like + QLatin1Char(')');
}

QString textContains(const QString& column, const QString& text, QVariantList& params)
{
    if (isAscii(text)) {
        QString pattern = text;
        // The backslash must be doubled first, or those added for "%" and "_" would be doubled
        // too. "5%" becomes "%5\%%".
        pattern.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
            .replace(QLatin1Char('%'), QStringLiteral("\\%"))
            .replace(QLatin1Char('_'), QStringLiteral("\\_"));
        params.append(QString(QLatin1Char('%') + pattern + QLatin1Char('%')));
        return column + QStringLiteral(" LIKE ? ESCAPE '\\'");
    }
    // instr() knows no wildcards, so the text needs no escaping here.
    params.append(foldText(text));
    return QStringLiteral("instr(") + folded(column) + QStringLiteral(", ?) > 0");
}

QString textOrdered(const QString& column, const QString& op, const QString& value, QVariantList& params)
{
    // op goes into the statement as text, so it must be a comparison operator such as "<". The
    // collation stands on the column's side, and being explicit it overrides the column's own.
    params.append(value);
    return column + textCollation() + QLatin1Char(' ') + op + QStringLiteral(" ?");
}

QString textCollation()
{
    return QStringLiteral(" COLLATE ") + QLatin1String(kCollation);
}
