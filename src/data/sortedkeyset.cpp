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

void encode(sqlite3_stmt* stmt, int column, std::string& out)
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
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        out.push_back(Text);
        out.append(text, size_t(sqlite3_column_bytes(stmt, column)));
        return;
    }
    default: {
        const auto* blob = static_cast<const char*>(sqlite3_column_blob(stmt, column));
        out.push_back(Blob);
        if (blob)
            out.append(blob, size_t(sqlite3_column_bytes(stmt, column)));
        return;
    }
    }
}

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

std::string_view withoutTrailingBlanks(std::string_view x)
{
    while (!x.empty() && x.back() == ' ')
        x.remove_suffix(1);
    return x;
}

struct TransparentHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// One term's distinct values, each with the number rows refer to it by.
struct Distinct {
    std::unordered_map<std::string, quint32, TransparentHash, std::equal_to<>> ids;
    std::vector<const std::string*> values;
    quint32 idOf(const std::string& v)
    {
        const auto found = ids.find(std::string_view(v));
        if (found != ids.end())
            return found->second;
        const auto added = ids.emplace(v, quint32(values.size())).first;
        values.push_back(&added->first);
        return added->second;
    }
};

// Ranks of the distinct values in the term's order, equal values sharing one.
std::vector<quint32> ranksOf(const Distinct& distinct, const SortTerm& term, quint32& count)
{
    const size_t n = distinct.values.size();
    std::vector<quint32> order(n);
    std::iota(order.begin(), order.end(), 0u);
    const auto cmp = [&](quint32 a, quint32 b) { return compareStored(*distinct.values[a], *distinct.values[b], term.collation); };
    std::sort(order.begin(), order.end(), [&](quint32 a, quint32 b) { return cmp(a, b) < 0; });
    std::vector<quint32> rank(n);
    quint32 r = 0;
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && cmp(order[i - 1], order[i]) != 0)
            ++r;
        rank[order[i]] = r;
    }
    count = n == 0 ? 1 : r + 1;
    if (term.descending) {
        for (quint32& v : rank)
            v = count - 1 - v;
    }
    return rank;
}

} // namespace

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

std::optional<KeyRows> sortKeysInMemory(Statement& statement, int origins, const std::vector<SortTerm>& terms,
                                        int tieOrigin, bool tieDescending)
{
    const size_t width = size_t(origins);
    std::vector<Distinct> distinct(terms.size());
    std::vector<qint64> keys;
    std::vector<quint32> ids;   // rows x terms
    std::vector<std::string> last(terms.size()), value(terms.size());
    std::vector<quint32> lastId(terms.size(), 0);
    size_t count = 0;
    while (statement.next()) {
        sqlite3_stmt* rows = statement.handle();
        for (int o = 0; o < origins; ++o)
            keys.push_back(sqlite3_column_type(rows, o) == SQLITE_NULL ? KeyRows::NullKey : sqlite3_column_int64(rows, o));
        for (size_t t = 0; t < terms.size(); ++t) {
            encode(rows, origins + int(t), value[t]);
            // Rows come in runs of one value often (an index read): no lookup for those.
            if (count == 0 || value[t] != last[t]) {
                lastId[t] = distinct[t].idOf(value[t]);
                last[t].swap(value[t]);
            }
            ids.push_back(lastId[t]);
        }
        ++count;
    }

    std::vector<std::vector<quint32>> ranks;
    std::vector<int> bits;
    int total = 0;
    for (size_t t = 0; t < terms.size(); ++t) {
        quint32 n = 0;
        ranks.push_back(ranksOf(distinct[t], terms[t], n));
        bits.push_back(int(std::bit_width(n - 1)));
        total += bits.back();
    }
    if (total > 64)
        return std::nullopt;

    struct Entry {
        quint64 rank;
        qint64 tie;
        size_t row;
    };
    std::vector<Entry> entries(count);
    for (size_t r = 0; r < count; ++r) {
        quint64 packed = 0;
        for (size_t t = 0; t < terms.size(); ++t)
            packed = (bits[t] == 0 ? packed : (packed << bits[t])) | ranks[t][ids[r * terms.size() + t]];
        entries[r] = {packed, keys[r * width + size_t(tieOrigin)], r};
    }
    std::sort(entries.begin(), entries.end(), [tieDescending](const Entry& a, const Entry& b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        return tieDescending ? a.tie > b.tie : a.tie < b.tie;
    });
    KeyRows sorted;
    sorted.rows = count;
    sorted.keys.resize(keys.size());
    for (size_t i = 0; i < count; ++i)
        std::copy_n(keys.begin() + qsizetype(entries[i].row * width), width, sorted.keys.begin() + qsizetype(i * width));
    return sorted;
}
