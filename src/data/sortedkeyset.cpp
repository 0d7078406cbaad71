/*
 * Sorts rows of integer keys in memory, in the order SQLite would give their sort terms. Each part
 * takes rows from a statement, keeps their keys, and numbers the distinct values of each term as
 * they arrive. The sort then ranks the distinct values across all parts and packs each row's ranks
 * into one 64-bit number, so that ordering the rows compares integers instead of values. The
 * entries being sorted point into the parts, which must stay unchanged until the result is copied
 * out.
 */
#include "sortedkeyset.h"

#include "statement.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// The engine's storage classes, in its order of comparison.
enum Tag : char { Null = 0, Integer = 1, Real = 2, Text = 3, Blob = 4 };

// Integers and reals share a class because they compare by value: 2 sorts before 2.5, and 2 equals
// 2.0.
int classOf(char tag)
{
    switch (tag) {
    case Null: return 0;
    case Integer:
    case Real: return 1;
    case Text: return 2;
    default: return 3;
    }
}


// Copies the bytes behind the tag, which are not aligned for T, so a cast pointer would not do.
// The value must have been encoded from the same type.
template <typename T>
T decoded(const std::string& v)
{
    T x;
    std::memcpy(&x, v.data() + 1, sizeof x);
    return x;
}

int sign(long double d)
{
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

int compareNumbers(const std::string& a, const std::string& b)
{
    if (a[0] == Integer && b[0] == Integer) {
        const qint64 x = decoded<qint64>(a), y = decoded<qint64>(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // A long double holds every 64-bit integer exactly, so mixed pairs compare exactly.
    const long double x = a[0] == Integer ? (long double)decoded<qint64>(a) : (long double)decoded<double>(a);
    const long double y = b[0] == Integer ? (long double)decoded<qint64>(b) : (long double)decoded<double>(b);
    return sign(x - y);
}

// The shared length decides first, then the shorter one leads: "ab" comes before "abc". Bytes
// compare as unsigned.
int compareBytes(std::string_view x, std::string_view y)
{
    const int c = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
    if (c != 0)
        return c < 0 ? -1 : 1;
    return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
}

// NOCASE folds the ASCII capitals to small letters, nothing else.
int compareNoCase(std::string_view x, std::string_view y)
{
    // "Ab" and "aB" come out equal. Since capitals fold to small letters, '_' (95) sorts before
    // 'A', which counts as 'a' (97).
    const size_t n = std::min(x.size(), y.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char p = static_cast<unsigned char>(x[i]), q = static_cast<unsigned char>(y[i]);
        if (p >= 'A' && p <= 'Z')
            p = static_cast<unsigned char>(p + 32);
        if (q >= 'A' && q <= 'Z')
            q = static_cast<unsigned char>(q + 32);
        if (p != q)
            return p < q ? -1 : 1;
    }
    return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
}

// Strips spaces only; a tab or other white space at the end still counts.
std::string_view withoutTrailingBlanks(std::string_view x)
{
    while (!x.empty() && x.back() == ' ')
        x.remove_suffix(1);
    return x;
}


// Ranks of all parts' distinct values of term t in its order, equal values sharing one:
// per part, per local number.
std::vector<std::vector<quint32>> ranksOf(const std::vector<SortedKeysetPart>& parts, size_t t, const SortTerm& term,
                                          quint32& count)
{
    // One distinct value and where it came from, so that its rank can be written back to that
    // part's local number.
    struct Ref {
        const std::string* value;
        quint32 part;
        quint32 id;
    };
    std::vector<Ref> all;
    std::vector<std::vector<quint32>> rank(parts.size());
    for (size_t p = 0; p < parts.size(); ++p) {
        const auto& values = parts[p].distinctValues(t);
        rank[p].resize(values.size());
        for (size_t i = 0; i < values.size(); ++i)
            all.push_back({values[i], quint32(p), quint32(i)});
    }
    const auto cmp = [&](const Ref& a, const Ref& b) { return compareStored(*a.value, *b.value, term.collation); };
    std::sort(all.begin(), all.end(), [&](const Ref& a, const Ref& b) { return cmp(a, b) < 0; });
    // Neighbours that compare equal share a rank: under NoCase "a", "A", "b" get 0, 0, 1 and count
    // becomes 2, although the parts numbered "a" and "A" apart.
    quint32 r = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        if (i > 0 && cmp(all[i - 1], all[i]) != 0)
            ++r;
        rank[all[i].part][all[i].id] = r;
    }
    // At least 1 even without values, because the caller computes count - 1 on an unsigned number.
    count = all.empty() ? 1 : r + 1;
    // Mirrors the ranks so that the final sort can run ascending for every term: with count 3, the
    // ranks 0, 1, 2 become 2, 1, 0, and equal values stay equal.
    if (term.descending) {
        for (auto& ranks : rank) {
            for (quint32& v : ranks)
                v = count - 1 - v;
        }
    }
    return rank;
}

} // namespace

// Writes a tag byte followed by the value's raw bytes. Integer 1 and real 1.0 therefore encode
// differently and count as two distinct values, until compareStored finds them equal and they
// share a rank.
void encodeStored(sqlite3_stmt* stmt, int column, std::string& out)
{
    out.clear();
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        out.push_back(Null);
        return;
    case SQLITE_INTEGER: {
        const sqlite3_int64 v = sqlite3_column_int64(stmt, column);
        out.push_back(Integer);
        out.append(reinterpret_cast<const char*>(&v), sizeof v);
        return;
    }
    case SQLITE_FLOAT: {
        const double v = sqlite3_column_double(stmt, column);
        out.push_back(Real);
        out.append(reinterpret_cast<const char*>(&v), sizeof v);
        return;
    }
    case SQLITE_TEXT: {
        // The text is fetched before its length, so that sqlite3_column_bytes counts the bytes of
        // the UTF-8 form.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        out.push_back(Text);
        out.append(text, size_t(sqlite3_column_bytes(stmt, column)));
        return;
    }
    default: {
        const auto* blob = static_cast<const char*>(sqlite3_column_blob(stmt, column));
        out.push_back(Blob);
        // SQLite gives a null pointer for a blob of no bytes; the tag alone then stands for it.
        if (blob)
            out.append(blob, size_t(sqlite3_column_bytes(stmt, column)));
        return;
    }
    }
}

// The storage class decides first, so any number sorts before any text whatever the collation. The
// collation matters only between two texts, and two NULLs are equal. Both strings need at least
// their tag byte.
int compareStored(const std::string& a, const std::string& b, SortTerm::Collation collation)
{
    const int ca = classOf(a[0]), cb = classOf(b[0]);
    if (ca != cb)
        return ca < cb ? -1 : 1;
    const std::string_view x = std::string_view(a).substr(1), y = std::string_view(b).substr(1);
    switch (ca) {
    case 0: return 0;
    case 1: return compareNumbers(a, b);
    case 2:
        switch (collation) {
        case SortTerm::Collation::NoCase: return compareNoCase(x, y);
        case SortTerm::Collation::RTrim: return compareBytes(withoutTrailingBlanks(x), withoutTrailingBlanks(y));
        case SortTerm::Collation::Binary: break;
        }
        return compareBytes(x, y);
    default: return compareBytes(x, y);
    }
}

SortedKeysetPart::SortedKeysetPart(int origins, size_t terms)
    : m_origins(origins), m_terms(terms), m_last(terms), m_value(terms), m_lastId(terms, 0)
{
}

quint32 SortedKeysetPart::Distinct::idOf(const std::string& v)
{
    const auto found = ids.find(std::string_view(v));
    if (found != ids.end())
        return found->second;
    // A new value's number is its index in values. The pointers there lead to the keys inside the
    // map, which stay in place when an unordered_map rehashes.
    const auto added = ids.emplace(v, quint32(values.size())).first;
    values.push_back(&added->first);
    return added->second;
}

// The statement must give the key columns first, then one column for each term in term order.
void SortedKeysetPart::add(sqlite3_stmt* row)
{
    for (int o = 0; o < m_origins; ++o)
        m_keys.push_back(sqlite3_column_type(row, o) == SQLITE_NULL ? KeyRows::NullKey : sqlite3_column_int64(row, o));
    for (size_t t = 0; t < m_terms.size(); ++t) {
        encodeStored(row, m_origins + int(t), m_value[t]);
        // Rows come in runs of one value often (an index read): no lookup for those.
        if (m_rows == 0 || m_value[t] != m_last[t]) {
            // Looked up before the swap, which hands the new value to m_last without copying and
            // leaves the old buffer for the next row to reuse.
            m_lastId[t] = m_terms[t].idOf(m_value[t]);
            m_last[t].swap(m_value[t]);
        }
        m_ids.push_back(m_lastId[t]);
    }
    ++m_rows;
}

// The one-part case: reads the statement to its end, then sorts as for several parts.
std::optional<KeyRows> sortKeysInMemory(Statement& rows, int origins, const std::vector<SortTerm>& terms,
                                        int tieOrigin, bool tieDescending)
{
    std::vector<SortedKeysetPart> parts;
    parts.emplace_back(origins, terms.size());
    while (rows.next())
        parts.front().add(rows.handle());
    return sortKeysInMemory(parts, terms, tieOrigin, tieDescending);
}

std::optional<KeyRows> sortKeysInMemory(const std::vector<SortedKeysetPart>& parts, const std::vector<SortTerm>& terms,
                                        int tieOrigin, bool tieDescending)
{
    // The first part's key count is taken for all, so every part must have been made with the same
    // number of origins and terms.
    const size_t width = parts.empty() ? 0 : size_t(parts.front().origins());
    std::vector<std::vector<std::vector<quint32>>> ranks;   // term, part, local number
    std::vector<int> bits;
    int total = 0;
    for (size_t t = 0; t < terms.size(); ++t) {
        quint32 n = 0;
        ranks.push_back(ranksOf(parts, t, terms[t], n));
        // Just enough bits for the highest rank: 5 distinct values have ranks 0 to 4 and need 3
        // bits, while a single value needs none.
        bits.push_back(int(std::bit_width(n - 1)));
        total += bits.back();
    }
    // Ranks that do not fit one 64-bit number give no result. Three terms of a million distinct
    // values take 20 bits each and fit with 60; a fourth would make 80.
    if (total > 64)
        return std::nullopt;

    struct Entry {
        quint64 rank;
        qint64 tie;
        const qint64* keys;
    };
    std::vector<Entry> entries;
    for (size_t p = 0; p < parts.size(); ++p) {
        const SortedKeysetPart& part = parts[p];
        for (size_t r = 0; r < part.rows(); ++r) {
            quint64 packed = 0;
            // Earlier terms end up in higher bits and so weigh more. With widths 3 and 2, ranks 4
            // and 1 pack to 4 * 4 + 1 = 17, above any row whose first rank is 3 (at most 15).
            for (size_t t = 0; t < terms.size(); ++t)
                packed = (bits[t] == 0 ? packed : (packed << bits[t])) | ranks[t][p][part.id(r, t)];
            const qint64* keys = part.keys(r);
            entries.push_back({packed, keys[tieOrigin], keys});
        }
    }
    // std::sort does not keep the order of equal entries, so the tie key settles rows with equal
    // terms. Its direction is its own, apart from that of the terms.
    std::sort(entries.begin(), entries.end(), [tieDescending](const Entry& a, const Entry& b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        return tieDescending ? a.tie > b.tie : a.tie < b.tie;
    });
    KeyRows sorted;
    sorted.rows = entries.size();
    sorted.keys.resize(entries.size() * width);
    // Only here do the keys move; until now the entries carried pointers to them.
    for (size_t i = 0; i < entries.size(); ++i)
        std::copy_n(entries[i].keys, width, sorted.keys.begin() + qsizetype(i * width));
    return sorted;
}
