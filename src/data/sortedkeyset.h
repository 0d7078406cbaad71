#pragma once

#include "keysetreader.h"

#include <optional>
#include <string>
#include <vector>

class Statement;

// One term of an order sorted here: how its column compares.
struct SortTerm {
    enum class Collation { Binary, NoCase, RTrim };
    Collation collation = Collation::Binary;
    bool descending = false;
};

// Reads the rows of a statement (throws SorviError when that fails) that gives a set's keys (origins columns) followed by the
// values of its order's terms, and sorts the keys as the engine's ORDER BY would: NULLs
// first, then numbers, text by its collation, blobs; each term's direction; ties by the key
// of tieOrigin, in tieDescending's direction. Each term's values are ranked once (a set
// has far fewer distinct values than rows), so the rows sort on integers.
// Nothing when the ranks of all terms together do not fit one 64-bit word.
std::optional<KeyRows> sortKeysInMemory(Statement& rows, int origins, const std::vector<SortTerm>& terms,
                                        int tieOrigin, bool tieDescending);

// Whether two stored values are in order (-1), equal (0) or not (1) under collation.
// Values as encoded by the sort: a storage class byte, then its bytes.
int compareStored(const std::string& a, const std::string& b, SortTerm::Collation collation);
