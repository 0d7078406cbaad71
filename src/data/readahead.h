#pragma once

#include <QString>
#include <atomic>
#include <vector>

// Has the system read an SQLite file's pages from disk beside a read that will want them,
// so that the read finds them in the page cache instead of waiting for each in turn. Hints
// only: nothing comes into the program, a failure changes nothing. Both are skipped when
// nine in ten of the file's pages are cached already.

// The whole file, streamed through once in order: for a read that visits most of it.
void readFileAhead(const QString& path, const std::atomic<bool>& stop);

// How a read walks b-trees (tables or indexes) of the file: readers side by side, each
// through one of as many consecutive parts of a tree's leaves of about equal size, in key
// order or backwards.
struct TreeWalk {
    std::vector<qint64> roots;
    int readers = 1;
    bool backwards = false;
};

// Only the pages of those trees, for a read that walks nothing else, whose pages lie
// scattered among the rest of the file: their leaves asked for in the order the readers
// reach them, each reader's next in turn, so that none waits for the others' pages.
void readTreesAhead(const QString& path, const TreeWalk& walk, const std::atomic<bool>& stop);

// A tree's leaves (in key order) in the order the walk's readers reach them: each
// reader's next in turn.
std::vector<qint64> inWalkOrder(const std::vector<qint64>& leaves, const TreeWalk& walk);

// The pages of a b-tree of the SQLite file open as fd.
struct TreePages {
    std::vector<qint64> interior;   // level by level from the root
    std::vector<qint64> leaves;     // in key order
    qint64 pageSize = 0;
};

// The pages of the b-tree with root page root: its interior pages are read level by level
// (each level asked for as a whole first), of its leaves only the first. Stops at the first
// page that is not a b-tree page as the file format lays it out (a damaged file, a wrong
// root): what was found up to there.
TreePages treePages(int fd, qint64 root, const std::atomic<bool>& stop);
