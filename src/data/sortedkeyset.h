#pragma once

#include "keysetreader.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class Statement;
struct sqlite3_stmt;

// One term of an order sorted here: how its column compares.
struct SortTerm {
    enum class Collation { Binary, NoCase, RTrim };
    Collation collation = Collation::Binary;
    bool descending = false;
};

// The rows of one slice of a set as they are read (on the slice's thread): each row's
// keys (origins columns) followed by its order values, one column per term.
class SortedKeysetPart {
public:
    SortedKeysetPart(int origins, size_t terms);
    void add(sqlite3_stmt* row);

    int origins() const { return m_origins; }
    size_t rows() const { return m_rows; }
    const qint64* keys(size_t row) const { return m_keys.data() + row * size_t(m_origins); }
    // The number of the row's value of term t among distinctValues(t).
    quint32 id(size_t row, size_t t) const { return m_ids[row * m_terms.size() + t]; }
    const std::vector<const std::string*>& distinctValues(size_t t) const { return m_terms[t].values; }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    struct Distinct {
        std::unordered_map<std::string, quint32, Hash, std::equal_to<>> ids;
        std::vector<const std::string*> values;
        quint32 idOf(const std::string& v);
    };
    int m_origins;
    std::vector<Distinct> m_terms;
    std::vector<qint64> m_keys;
    std::vector<quint32> m_ids;   // rows x terms
    size_t m_rows = 0;
    std::vector<std::string> m_last, m_value;
    std::vector<quint32> m_lastId;
};

// Sorts the parts' keys together, as the statement overload does.
std::optional<KeyRows> sortKeysInMemory(const std::vector<SortedKeysetPart>& parts, const std::vector<SortTerm>& terms,
                                        int tieOrigin, bool tieDescending);

// Reads the rows of a statement (throws SorviError when that fails) that gives a set's keys (origins columns) followed by the
// values of its order's terms, and sorts the keys as the engine's ORDER BY would: NULLs
// first, then numbers, text by its collation, blobs; each term's direction; ties by the key
// of tieOrigin, in tieDescending's direction. Each term's values are ranked once (a set
// has far fewer distinct values than rows), so the rows sort on integers.
// Nothing when the ranks of all terms together do not fit one 64-bit word.
std::optional<KeyRows> sortKeysInMemory(Statement& rows, int origins, const std::vector<SortTerm>& terms,
                                        int tieOrigin, bool tieDescending);

// A column's value as the sort keeps it: a storage class byte, then its bytes.
void encodeStored(sqlite3_stmt* stmt, int column, std::string& out);
// Whether two values so encoded are in order (-1), equal (0) or not (1) under collation.
int compareStored(const std::string& a, const std::string& b, SortTerm::Collation collation);
